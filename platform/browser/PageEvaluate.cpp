#include "browser/PageEvaluate.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <QVariantMap>
#include <QWebEnginePage>
#include <QWebEngineScript>

namespace browser {
namespace {

constexpr int kPollMs = 25;

// Evaluates the expression (in parentheses, so that a statement cannot close the
// wrapper); answers {ok, json} at once, or {waiting: true} for a promise whose outcome
// goes to the program's box in the document under the evaluation's number.
const char* const kStartScript = R"((function () {
    var slot = Symbol.for('quenby.evaluations');
    if (!window[slot]) Object.defineProperty(window, slot, {value: {}});
    var box = window[slot], id = %1;
    function answer(value) {
        try {
            var json = JSON.stringify(value === undefined ? null : value);
            return typeof json === 'string' ? {ok: true, json: json} : {ok: false};
        } catch (e) {
            return {ok: false};
        }
    }
    try {
        var value = (%2);
        if (value === null || (typeof value !== 'object' && typeof value !== 'function') ||
            typeof value.then !== 'function') {
            return answer(value);
        }
        box[id] = null;
        Promise.resolve(value).then(function (v) { box[id] = answer(v); },
                                    function () { box[id] = {ok: false}; });
        return {waiting: true};
    } catch (e) {
        return {ok: false};
    }
})())";

// The outcome once there, {waiting: true} before; {} when the document has gone.
const char* const kPollScript = R"((function () {
    var box = window[Symbol.for('quenby.evaluations')], id = %1;
    if (!box || !(id in box)) return {};
    var outcome = box[id];
    if (!outcome) return {waiting: true};
    delete box[id];
    return outcome;
})())";

// One evaluation, owned by the page (it goes with it) until it answers.
class Evaluation : public QObject {
  public:
    Evaluation(QWebEnginePage* page, int timeoutMs, EvaluateDone done)
        : QObject(page), page_(page), done_(std::move(done)) {
        static qint64 lastId = 0;
        id_ = ++lastId;
        timeout_.setSingleShot(true);
        connect(&timeout_, &QTimer::timeout, this, [this] { Finish(false, {}); });
        timeout_.start(timeoutMs);
        poll_.setInterval(kPollMs);
        connect(&poll_, &QTimer::timeout, this, &Evaluation::Poll);
    }

    ~Evaluation() override {
        if (done_) {
            // Destroyed with its page: the answer still comes, from the loop, not from
            // inside the page's destruction.
            QTimer::singleShot(0, QCoreApplication::instance(),
                               [done = std::move(done_)] { done(false, {}); });
        }
    }

    void Start(const QString& expression) {
        Run(QString::fromLatin1(kStartScript).arg(id_).arg(expression));
    }

  private:
    void Run(const QString& script) {
        QPointer<Evaluation> self(this);
        page_->runJavaScript(script, QWebEngineScript::MainWorld, [self](const QVariant& v) {
            if (self) {
                self->Take(v.toMap());
            }
        });
    }
    void Poll() {
        poll_.stop();  // again when this poll answers "waiting"
        Run(QString::fromLatin1(kPollScript).arg(id_));
    }
    void Take(const QVariantMap& outcome) {
        if (outcome.value(QStringLiteral("waiting")).toBool()) {
            poll_.start();
            return;
        }
        const bool ok = outcome.value(QStringLiteral("ok")).toBool();
        Finish(ok, ok ? outcome.value(QStringLiteral("json")).toString() : QString());
    }
    void Finish(bool ok, const QString& json) {
        if (!done_) {
            return;
        }
        timeout_.stop();
        poll_.stop();
        const EvaluateDone done = std::move(done_);
        done_ = nullptr;
        deleteLater();
        done(ok, json);
    }

    QWebEnginePage* page_;
    EvaluateDone done_;
    qint64 id_ = 0;
    QTimer timeout_;
    QTimer poll_;
};

}  // namespace

void EvaluateInPage(QWebEnginePage* page, const QString& expression, int timeoutMs,
                    EvaluateDone done) {
    if (page == nullptr) {
        QTimer::singleShot(0, [done = std::move(done)] { done(false, {}); });
        return;
    }
    (new Evaluation(page, timeoutMs, std::move(done)))->Start(expression);
}

}  // namespace browser
