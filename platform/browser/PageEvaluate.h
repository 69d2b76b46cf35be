// A script expression evaluated in a page for the program (not for the page): its value
// comes back as JSON text, also when it is a promise, and a page that never answers
// costs at most a given time.
//
// The expression runs in the page's own world of the top document (where the page's
// functions are). A promise is kept in that document under a symbol of the program's and
// looked at every few milliseconds until it settles.
//
// Thread: the UI thread. `done` runs exactly once, never inside EvaluateInPage: with
// (true, json) for the value; with (false, "") when the expression threw, its promise
// was rejected, its value has no JSON form, the document went, the page was destroyed,
// or timeoutMs passed.
#pragma once

#include <QString>
#include <functional>

class QWebEnginePage;

namespace browser {

using EvaluateDone = std::function<void(bool ok, const QString& json)>;

void EvaluateInPage(QWebEnginePage* page, const QString& expression, int timeoutMs,
                    EvaluateDone done);

}  // namespace browser
