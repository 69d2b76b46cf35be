/*
 * Turns a page's message text, or a JSON array already read, into checked BridgeRequest values,
 * each paired with the reason it was refused when it was. ReadMessage bounds the length and parses
 * the JSON. ParseRequestValue then checks doc and req first, so that a refusal can still be routed
 * back, and passes the entry to the checker for its op, which fills the request or returns why
 * not. ParseBatch checks the entries of a batch one by one, and refuses every entry of an
 * oversized batch while keeping each entry's document and number.
 */
#include "browser/bridge/BridgeRequest.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace browser {
namespace {

// This is the largest integer a double holds exactly, so an accepted request number converts to
// qint64 without change.
constexpr double kMaxRequestId = 9007199254740991.0;  // 2^53 - 1
// This is the largest int, so the cast in CheckHandle cannot overflow.
constexpr double kMaxHandle = 2147483647.0;
constexpr qsizetype kMaxUrlLength = 8192;
constexpr qsizetype kMaxNameLength = 255;
// A braced class id is 38 characters, so this allows the braced form; only the length of the text
// is checked here.
constexpr qsizetype kMaxClassIdLength = 40;

bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}
bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// name[0] is read only after the empty case is ruled out; e.g. "_x1" passes, while "1x" and "a-b"
// fail.
bool IsMemberName(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength ||
        !(IsAsciiLetter(name[0]) || name[0] == u'_')) {
        return false;
    }
    for (const QChar c : name) {
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != u'_') {
            return false;
        }
    }
    return true;
}

// Unlike member names, '.' and '-' are allowed and the first character must be a letter, so
// "Lib.Class.1" passes and "_x" fails.
bool IsProgId(const QString& name) {
    if (name.isEmpty() || name.size() > kMaxNameLength || !IsAsciiLetter(name[0])) {
        return false;
    }
    for (const QChar c : name) {
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != u'.' && c != u'_' && c != u'-') {
            return false;
        }
    }
    return true;
}

// A whole number in [1, max]; JSON numbers are doubles.
bool WholeNumber(const QJsonValue& value, double max, double* out) {
    // The negated range test also rejects NaN, since every comparison with it is false; 3.0
    // passes, 2.5 fails the floor check, and 0 fails the range.
    if (!value.isDouble()) {
        return false;
    }
    const double d = value.toDouble();
    if (!(d >= 1 && d <= max) || std::floor(d) != d) {
        return false;
    }
    *out = d;
    return true;
}

// Undefined is exactly {"undefined": true}; {"undefined": 1} and {"undefined": true, "x": 1} are
// refused, and so are arrays.
bool IsPlainArgument(const QJsonValue& value) {
    if (value.isString() || value.isDouble() || value.isBool() || value.isNull()) {
        return true;
    }
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        return object.size() == 1 && object.value(QLatin1String("undefined")) == QJsonValue(true);
    }
    return false;
}

// A plain argument, or {"ref": plain} for one passed by reference.
bool IsArgument(const QJsonValue& value) {
    if (IsPlainArgument(value)) {
        return true;
    }
    // A value that is not an object gives an empty object here, which fails the size test; {"ref":
    // {"ref": 1}} fails because the inner value must itself be plain.
    const QJsonObject object = value.toObject();
    return object.size() == 1 && object.contains(QLatin1String("ref")) &&
           IsPlainArgument(object.value(QLatin1String("ref")));
}

// A missing field reads as an undefined QJsonValue, so every type check also rejects absence; this
// holds a reference and must not outlive the wrapped object.
struct Fields {
    const QJsonObject& o;
    QJsonValue operator[](const char* name) const { return o.value(QLatin1String(name)); }
};

// The checks of each operation's own fields; "" when they pass.
QString CheckAttach(Fields f, BridgeRequest& r) {
    // The url may be empty; only its type and length are checked.
    if (!f["url"].isString() || f["url"].toString().size() > kMaxUrlLength) {
        return QStringLiteral("attach needs a url of at most 8192 characters");
    }
    if (!f["top"].isBool()) {
        return QStringLiteral("attach needs top: true or false");
    }
    r.url = f["url"].toString();
    r.top = f["top"].toBool();
    return {};
}

QString CheckHandle(Fields f, BridgeRequest& r) {
    double handle = 0;
    if (!WholeNumber(f["handle"], kMaxHandle, &handle)) {
        return QStringLiteral("the object handle must be a whole number from 1 to 2147483647");
    }
    r.handle = static_cast<int>(handle);
    return {};
}

QString CheckCreate(Fields f, BridgeRequest& r) {
    // Both present and both absent give the same refusal; a progid that is not a string counts as
    // absent, so {"progid": 1, "clsid": "x"} takes the clsid path.
    const bool byProgId = f["progid"].isString();
    const bool byClassId = f["clsid"].isString();
    if (byProgId == byClassId) {
        return QStringLiteral("create needs either a progid or a clsid");
    }
    if (byProgId) {
        r.progId = f["progid"].toString();
        if (!IsProgId(r.progId)) {
            return QStringLiteral("the progid is not a ProgID");
        }
    } else {
        r.classId = f["clsid"].toString();
        if (r.classId.isEmpty() || r.classId.size() > kMaxClassIdLength) {
            return QStringLiteral("the clsid is not a class id");
        }
    }
    // The handle is checked last, so a create with a bad name reports the name, not the handle.
    return CheckHandle(f, r);
}

QString CheckInvoke(Fields f, BridgeRequest& r) {
    if (!f["member"].isString() || !IsMemberName(f["member"].toString())) {
        return QStringLiteral("the member name is not a name");
    }
    r.member = f["member"].toString();
    // A missing kind reads as "" and is refused like any other unknown kind.
    const QString kind = f["kind"].toString();
    if (kind == QLatin1String("get")) {
        r.access = MemberAccess::Get;
    } else if (kind == QLatin1String("call")) {
        r.access = MemberAccess::Call;
    } else {
        return QStringLiteral("the kind of access must be get or call");
    }
    if (!f["args"].isArray() || f["args"].toArray().size() > kMaxArguments) {
        return QStringLiteral("the arguments must be an array of at most 32");
    }
    r.args = f["args"].toArray();
    // The number in the problem is 1-based to match script order: the third entry reports
    // "argument 3".
    for (qsizetype i = 0; i < r.args.size(); ++i) {
        if (!IsArgument(r.args[i])) {
            return QStringLiteral(
                       "argument %1 is not a string, number, boolean, null, undefined or a "
                       "reference to one")
                .arg(i + 1);
        }
    }
    return CheckHandle(f, r);
}

}  // namespace

// Only lower-case hex passes: an id containing 'A' fails where 'a' would pass.
bool IsDocumentId(const QString& text) {
    if (text.size() != 32) {
        return false;
    }
    for (const QChar c : text) {
        if (!IsDigit(c) && !(c >= u'a' && c <= u'f')) {
            return false;
        }
    }
    return true;
}

namespace {

// This refusal has no document and no number, so it can never be answered.
ParsedRequest Refused(const char* problem) {
    ParsedRequest parsed;
    parsed.problem = QLatin1String(problem);
    return parsed;
}

// The checks of one request, given as a JSON value.
ParsedRequest ParseRequestValue(const QJsonValue& value) {
    if (!value.isObject()) {
        return Refused("the message is not a JSON object");
    }
    const QJsonObject object = value.toObject();
    const Fields f{object};
    ParsedRequest parsed;
    BridgeRequest r;
    // Without a valid doc the entry keeps an empty document, so no reply can be sent.
    if (!f["doc"].isString() || !IsDocumentId(f["doc"].toString())) {
        parsed.problem = QStringLiteral("the message names no document");
        return parsed;
    }
    r.document = f["doc"].toString();
    // The document is copied right away so that every later refusal in this function still says
    // where to answer.
    parsed.document = r.document;
    // An absent req leaves id 0, meaning no reply; a present but invalid req is refused with a
    // document but id 0.
    if (!f["req"].isUndefined()) {
        double id = 0;
        if (!WholeNumber(f["req"], kMaxRequestId, &id)) {
            parsed.problem = QStringLiteral("the request number is not a whole number");
            return parsed;
        }
        r.id = static_cast<qint64>(id);
        parsed.id = r.id;
    }

    // A missing op reads as "" and ends as an unknown operation; detach has no fields to check
    // beyond doc.
    const QString op = f["op"].toString();
    QString problem;
    if (op == QLatin1String("attach")) {
        r.op = RequestOp::Attach;
        problem = CheckAttach(f, r);
    } else if (op == QLatin1String("detach")) {
        r.op = RequestOp::Detach;
    } else if (op == QLatin1String("create")) {
        r.op = RequestOp::Create;
        problem = CheckCreate(f, r);
    } else if (op == QLatin1String("invoke")) {
        r.op = RequestOp::Invoke;
        problem = CheckInvoke(f, r);
    } else if (op == QLatin1String("release")) {
        r.op = RequestOp::Release;
        problem = CheckHandle(f, r);
    } else {
        problem = QStringLiteral("unknown operation");
    }
    if (!problem.isEmpty()) {
        parsed.problem = problem;
        return parsed;
    }
    // The request is set only here, so a present request always comes with an empty problem.
    parsed.request = std::move(r);
    return parsed;
}

// The message as JSON; null when it is too long or no JSON text.
QJsonDocument ReadMessage(const QString& message, const char** problem) {
    // The length is counted in UTF-16 code units before the UTF-8 conversion.
    if (message.size() > kMaxMessageLength) {
        *problem = "the message is too long";
        return {};
    }
    QJsonParseError error{};
    QJsonDocument json = QJsonDocument::fromJson(message.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        *problem = "the message is not a JSON object";
        return {};
    }
    return json;
}

}  // namespace

ParsedRequest ParseRequest(const QString& message) {
    const char* problem = nullptr;
    const QJsonDocument json = ReadMessage(message, &problem);
    if (problem != nullptr) {
        return Refused(problem);
    }
    // An array document becomes an undefined value here, which ParseRequestValue refuses as not an
    // object.
    return ParseRequestValue(json.isObject() ? QJsonValue(json.object()) : QJsonValue());
}

std::vector<ParsedRequest> ParseMessage(const QString& message) {
    const char* problem = nullptr;
    const QJsonDocument json = ReadMessage(message, &problem);
    if (problem != nullptr) {
        return {Refused(problem)};
    }
    // An object message gives a one-entry list, so callers handle single messages and batches
    // alike.
    if (!json.isArray()) {
        return {ParseRequestValue(json.isObject() ? QJsonValue(json.object()) : QJsonValue())};
    }
    return ParseBatch(json.array());
}

std::vector<ParsedRequest> ParseBatch(const QJsonArray& batch) {
    std::vector<ParsedRequest> requests;
    // The reservation is capped at kMaxBatch + 1; an oversized batch still gives one entry per
    // element, so the cap only sizes the reservation.
    requests.reserve(static_cast<std::size_t>(std::min(batch.size(), kMaxBatch + 1)));
    for (const QJsonValue& value : batch) {
        requests.push_back(ParseRequestValue(value));
        // Every entry of an oversized batch, valid or not, loses its request but keeps the
        // document and number found for it; e.g. 1025 entries give 1025 refusals.
        if (batch.size() > kMaxBatch) {
            // Refused, but still answered where the entry says how.
            ParsedRequest& last = requests.back();
            last.request.reset();
            last.problem = QStringLiteral("the message holds more than 1024 requests");
        }
    }
    return requests;
}

}  // namespace browser
