/*
 * Serves page requests one at a time against the objects PageDocuments holds, and gathers their
 * answers into reply messages. post and postBatch check the token and hand the parsed entries to
 * Take, which queues them and runs ServeQueue unless a serve is already in progress lower on the
 * stack. Serve sends each entry to the document bookkeeping, Create or Invoke, which end in Answer
 * or Refuse. Answers collect in answers_ and leave through Flush: at once when a reply is full, at
 * the end of ServeQueue, or from a queued call set up by ScheduleFlush. The shared alive_ flag
 * lets frames that ran a member's nested loop see that the bridge was destroyed.
 */
#include "browser/bridge/ObjectBridge.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <utility>

#include "com/Runtime.h"

namespace browser {
namespace {

// Every refusal reports this HRESULT as the error's number.
constexpr HRESULT kRefused = E_ACCESSDENIED;

// A second reference to an object, for the length of one call: the page may release
// the object (or leave) while the call runs a nested message loop.
com::ComPtr<IDispatch> Hold(IDispatch* object) {
    com::ComPtr<IDispatch> held;
    object->AddRef();
    *held.Receive() = object;
    return held;
}

}  // namespace

ObjectBridge::ObjectBridge(const QString& token, PageFolder folder, ClassList classes,
                           QObject* parent)
    : QObject(parent), token_(token), documents_(std::move(folder)), classes_(std::move(classes)) {
    // Only a successful CoInitialize, S_OK or S_FALSE, is balanced by CoUninitialize in the
    // destructor; a failed one leaves the thread's state alone.
    ownsApartment_ = SUCCEEDED(CoInitialize(nullptr));
}

ObjectBridge::~ObjectBridge() {
    *alive_ = false;
    documents_.ReleaseAll();
    if (ownsApartment_) {
        CoUninitialize();
    }
}

void ObjectBridge::SetFolder(PageFolder folder) {
    documents_.SetFolder(std::move(folder));
}

void ObjectBridge::SetDistrust(const QString& why) {
    distrust_ = why;
}

QString ObjectBridge::WhyNoObjects(const QString& document) const {
    // The distrust text takes precedence over the per-document check; an empty result means
    // objects may be used.
    if (!distrust_.isEmpty()) {
        return QStringLiteral("This page may not use the server's objects: ") + distrust_;
    }
    if (!documents_.MayUseObjects(document)) {
        return QStringLiteral("This page may not use the server's objects.");
    }
    return {};
}

void ObjectBridge::TopDocumentCompleted(const QString& documentId) {
    documents_.TopIs(documentId);
}

void ObjectBridge::post(const QString& token, const QString& message) {
    // A wrong token is dropped silently, with no reply, and so is any message arriving after
    // destruction has begun.
    if (*alive_ && token == token_) {
        Take(ParseMessage(message));
    }
}

void ObjectBridge::postBatch(const QString& token, const QJsonArray& batch) {
    if (*alive_ && token == token_) {
        Take(ParseBatch(batch));
    }
}

void ObjectBridge::Take(std::vector<ParsedRequest> requests) {
    for (ParsedRequest& parsed : requests) {
        // Entries beyond the limit are refused at once; e.g. with 4096 entries waiting, every
        // entry of a new batch is refused, while the queued ones are still served.
        if (queue_.size() >= kMaxQueued) {
            Refuse(parsed.document, parsed.id, QStringLiteral("Too many calls are waiting."));
        } else {
            queue_.push_back(std::move(parsed));
        }
    }
    if (busy_) {
        // Served when the call in progress returns; what was refused leaves now.
        ScheduleFlush();
        return;
    }
    ServeQueue();
}

void ObjectBridge::ServeQueue() {
    // busy_ says a ServeQueue frame is on the stack, so a Take from a nested loop only queues and
    // leaves the serving to this loop.
    busy_ = true;
    const std::shared_ptr<bool> alive = alive_;
    while (!queue_.empty()) {
        // The entry is removed before it is served, so a nested Take sees the true queue length
        // and cannot serve it twice.
        const ParsedRequest next = std::move(queue_.front());
        queue_.pop_front();
        Serve(next);
        if (!*alive) {
            return;  // destroyed by something the call did
        }
    }
    busy_ = false;
    // The answers of everything served in this go leave together.
    Flush();
}

void ObjectBridge::Serve(const ParsedRequest& parsed) {
    if (!parsed.request) {
        // Refuse drops this when the entry named no valid document.
        Refuse(parsed.document, parsed.id,
               QLatin1String("The bridge refused a malformed request: ") + parsed.problem + u'.');
        return;
    }
    const BridgeRequest& request = *parsed.request;
    switch (request.op) {
        case RequestOp::Attach:
            // Attach, Detach and Release never answer, even when they carry a request number.
            if (request.top) {
                documents_.AttachTop(request.document, request.url);
            } else {
                documents_.AttachFrame(request.document, request.url);
            }
            return;
        case RequestOp::Detach:
            documents_.Detach(request.document);
            return;
        case RequestOp::Create:
            Create(request);
            return;
        case RequestOp::Invoke:
            Invoke(request);
            return;
        case RequestOp::Release:
            documents_.Release(request.document, request.handle);
            return;
    }
}

void ObjectBridge::Create(const BridgeRequest& request) {
    if (const QString why = WhyNoObjects(request.document); !why.isEmpty()) {
        Refuse(request.document, request.id, why);
        return;
    }
    // A handle already in use is refused, and the existing entry is kept.
    if (documents_.Find(request.document, request.handle) != nullptr) {
        Refuse(request.document, request.id,
               QStringLiteral("The page already has an object with this handle."));
        return;
    }
    const std::shared_ptr<bool> alive = alive_;
    CallOutcome outcome;
    PageDocuments::Entry entry;
    bool invisible = false;
    // Creation can run the class's own code, so the bridge may be destroyed here; the local copy
    // of alive is checked before any member is touched.
    outcome.ok = CreateForPage(request, classes_, &entry.object, &invisible, &entry.failure);
    if (!*alive) {
        return;
    }
    outcome.error = entry.failure;
    // The value reaches the page only when ok, because Answer sends it only then.
    outcome.present = outcome.ok;
    outcome.value = QJsonObject{{QLatin1String("invisible"), invisible}};
    // A failed creation is kept too: calls on the handle then say why it failed.
    const QString problem = documents_.Add(request.document, request.handle, std::move(entry));
    // When Add refuses, its problem is sent instead of the creation outcome.
    if (!problem.isEmpty()) {
        Refuse(request.document, request.id, problem);
        return;
    }
    Answer(request.document, request.id, outcome);
}

void ObjectBridge::Invoke(const BridgeRequest& request) {
    if (const QString why = WhyNoObjects(request.document); !why.isEmpty()) {
        Refuse(request.document, request.id, why);
        return;
    }
    const PageDocuments::Entry* entry = documents_.Find(request.document, request.handle);
    if (entry == nullptr) {
        Refuse(request.document, request.id,
               QStringLiteral("The object does not exist (it was released or never created)."));
        return;
    }
    // A handle whose creation failed answers every call with that creation error.
    if (!entry->object) {
        Answer(request.document, request.id, CallOutcome{false, {}, false, entry->failure, {}});
        return;
    }
    // entry points into documents_, which a nested loop may change, so only the held reference is
    // used from here on.
    const com::ComPtr<IDispatch> object = Hold(entry->object.get());
    const std::shared_ptr<bool> alive = alive_;
    const CallOutcome outcome =
        CallForPage(object.get(), request.member, request.access, request.args);
    if (!*alive) {
        return;
    }
    Answer(request.document, request.id, outcome);
}

void ObjectBridge::Answer(const QString& document, qint64 id, const CallOutcome& outcome) {
    // Requests without a number get no reply, and refusals without one are dropped here as well.
    if (id == 0) {
        return;
    }
    // req is sent as a double, which is exact because the parser accepts at most 2^53 - 1.
    QJsonObject message{{QLatin1String("doc"), document},
                        {QLatin1String("req"), static_cast<double>(id)},
                        {QLatin1String("ok"), outcome.ok}};
    if (outcome.ok) {
        if (outcome.present) {
            message.insert(QLatin1String("value"), outcome.value);
        }
        if (!outcome.references.isEmpty()) {
            message.insert(QLatin1String("refs"), outcome.references);
        }
    } else {
        QJsonObject error{{QLatin1String("message"), outcome.error.message},
                          {QLatin1String("number"), outcome.error.number}};
        if (!outcome.error.source.isEmpty()) {
            error.insert(QLatin1String("source"), outcome.error.source);
        }
        message.insert(QLatin1String("error"), error);
    }
    answers_.push_back(QJsonDocument(message).toJson(QJsonDocument::Compact));
    answerBytes_ += answers_.back().size();
    // Both limits are tested after the answer is added, so a reply can pass kMaxMessageLength by
    // the length of its last answer.
    if (answers_.size() >= kMaxRepliesPerMessage || answerBytes_ >= kMaxMessageLength) {
        Flush();
    } else {
        ScheduleFlush();
    }
}

void ObjectBridge::ScheduleFlush() {
    // One queued flush covers every answer given before it runs.
    if (flushScheduled_) {
        return;
    }
    flushScheduled_ = true;
    // Runs in the next turn of whatever loop is running: the page's own after a batch,
    // or a nested one that a member entered.
    QMetaObject::invokeMethod(
        this,
        [this] {
            flushScheduled_ = false;
            Flush();
        },
        Qt::QueuedConnection);
}

void ObjectBridge::Flush() {
    if (answers_.empty()) {
        return;
    }
    // answers_ is emptied before the signal is emitted, so answers given during the reply's
    // handlers start a new reply.
    const std::vector<QByteArray> answers = std::exchange(answers_, {});
    answerBytes_ = 0;
    QByteArray text;
    // A single answer leaves as the bare object. Otherwise the brackets and commas take
    // answers.size() + 1 bytes, e.g. 3 answers of 10 bytes reserve 1 + 3 + 30 = 34.
    if (answers.size() == 1) {
        text = answers.front();
    } else {
        qsizetype size = 1 + static_cast<qsizetype>(answers.size());
        for (const QByteArray& answer : answers) {
            size += answer.size();
        }
        text.reserve(size);
        text += '[';
        for (std::size_t i = 0; i < answers.size(); ++i) {
            if (i > 0) {
                text += ',';
            }
            text += answers[i];
        }
        text += ']';
    }
    emit reply(QString::fromUtf8(text));
}

void ObjectBridge::Refuse(const QString& document, qint64 id, const QString& message) {
    // Without a document no reply can reach the page, whatever the id.
    if (document.isEmpty()) {
        return;
    }
    CallOutcome outcome;
    // ok stays false, so Answer writes the error branch.
    outcome.error = BridgeError{message, static_cast<qint32>(kRefused), QString()};
    Answer(document, id, outcome);
}

}  // namespace browser
