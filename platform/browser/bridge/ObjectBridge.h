// The C++ end of the object bridge: page scripts create the server's objects and call
// their members through it.
//
// The page scripts (BridgeScripts.h) send requests as JSON messages, one request or a
// batch of them each (see BridgeRequest.h), with the page's secret token to post(); the
// bridge answers requests that carry a request number through the reply signal, each
// answer being:
//   {"doc": <id>, "req": <n>, "ok": true, "value": <result, absent for undefined>}
//     (for a create request the value is {"invisible": <the class is invisible at run
//     time>})
//   {"doc": <id>, "req": <n>, "ok": false,
//    "error": {"message": <text>, "number": <HRESULT>, "source": <text, optional>}}
// Messages with another token are ignored; malformed requests are refused (with a
// reply when they name a document and a request number validly).
//
// Requests are served one at a time, in the order they arrive. A member that runs a
// nested message loop (a dialog, a message box) may let further requests arrive; they
// wait until it returns, as a script engine would be blocked in the call. The bridge
// may be destroyed during such a call: it then stops at once.
//
// Answers travel together: those of the requests served in one go leave in one reply
// message, a JSON array of answers in the order of their requests (a single answer
// alone is sent as the bare object). A reply holds at most kMaxRepliesPerMessage
// answers and is cut after about kMaxMessageLength characters; answers given before a
// member enters a nested message loop leave from that loop's next turn, so the page
// does not wait for the dialog to learn them.
//
// Which documents may use objects, and when objects are released: PageDocuments.h.
// Which classes they may create: the list the bridge is given, nothing else.
// The bridge keeps the object runtime initialised on its thread while it lives, and
// releases every object it holds when it is destroyed.
//
// Ownership: a QObject (its parent owns it). Thread: the UI thread only; the objects
// live on it (apartment model).
#pragma once

#include <QJsonArray>
#include <QObject>
#include <QString>
#include <deque>
#include <memory>
#include <vector>

#include "browser/bridge/BridgeCall.h"
#include "browser/bridge/PageDocuments.h"

namespace browser {

class ObjectBridge : public QObject {
    Q_OBJECT

  public:
    // The name under which the bridge is registered on the page's web channel.
    static constexpr const char* kChannelName = "quenbyObjects";
    // Requests waiting beyond this many are refused.
    static constexpr std::size_t kMaxQueued = 4096;
    // Answers carried by one reply message at most.
    static constexpr std::size_t kMaxRepliesPerMessage = 1024;

    // classes: the only classes pages may create (see CreateForPage).
    ObjectBridge(const QString& token, PageFolder folder, ClassList classes,
                 QObject* parent = nullptr);
    ~ObjectBridge() override;

    void SetFolder(PageFolder folder);
    void SetClasses(ClassList classes) { classes_ = std::move(classes); }
    // While why is not empty no page may create or call anything: every request is
    // refused with "This page may not use the server's objects: <why>" (the pages'
    // folder cannot be trusted, say). Empty: the folder decides again.
    void SetDistrust(const QString& why);
    const QString& Distrust() const { return distrust_; }
    // The load of top document `documentId` completed: the objects of every other
    // document that is not one of its frames go.
    void TopDocumentCompleted(const QString& documentId);

    // Live objects held for the page (tests).
    std::size_t ObjectCount() const { return documents_.ObjectCount(); }
    // Requests that arrived while another one was being served and wait (tests).
    std::size_t QueuedCount() const { return queue_.size(); }

  public slots:
    void post(const QString& token, const QString& message);
    // A batch the page scripts send as JSON values, not as text: the same requests,
    // without a second encoding on the way.
    void postBatch(const QString& token, const QJsonArray& batch);

  signals:
    void reply(const QString& message);

  private:
    // Why document may not use objects now, or empty when it may.
    QString WhyNoObjects(const QString& document) const;
    void Take(std::vector<ParsedRequest> requests);
    void ServeQueue();
    void Serve(const ParsedRequest& parsed);
    void Create(const BridgeRequest& request);
    void Invoke(const BridgeRequest& request);
    void Answer(const QString& document, qint64 id, const CallOutcome& outcome);
    void Refuse(const QString& document, qint64 id, const QString& message);
    // Sends the answers given so far in one reply message.
    void Flush();
    void ScheduleFlush();

    QString token_;
    PageDocuments documents_;
    ClassList classes_;
    QString distrust_;
    std::deque<ParsedRequest> queue_;
    bool busy_ = false;
    std::vector<QByteArray> answers_;  // compact JSON, not sent yet
    qsizetype answerBytes_ = 0;
    bool flushScheduled_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool ownsApartment_ = false;
};

}  // namespace browser
