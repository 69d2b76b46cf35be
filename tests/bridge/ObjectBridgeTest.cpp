// The object bridge's C++ end, driven with the messages the page scripts send: which
// documents may create objects, what calls give and how they fail, when objects are
// released, and calls that arrive while a member runs a nested loop.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <memory>

#include "BridgeFixture.h"
#include "Probe.h"
#include "browser/bridge/ObjectBridge.h"
#include "com/Runtime.h"

namespace {

using browser::ObjectBridge;

// The bridge is built with this token and every helper posts with it;
// ForeignAndMalformedMessagesChangeNothing shows that messages carrying any other token get no
// reply and create nothing.
const QString kToken = QStringLiteral("0123456789abcdef0123456789abcdef");
// Document ids are 32 characters of one repeated letter, so kTop, kFrame and kOtherTop never
// collide; the admission test builds two more ids the same way from '1' and '2'.
const QString kTop = QString(32, u'a');
const QString kFrame = QString(32, u'b');
const QString kOtherTop = QString(32, u'c');
// The probe's class id as bare text; the creation test also sends it lowercased inside braces and
// expects that form to create the same class.
const QString kProbeClsid = QStringLiteral("B41D0E00-5A1E-4C3B-9D2A-7E0B5F10A001");

// Written as an unsigned literal and cast because replies carry error numbers as signed 32-bit
// values, which is what toInteger and toInt return for comparison.
constexpr qint32 kAccessDenied = static_cast<qint32>(0x80070005);

// Each test gets a fresh bridge whose reply signal is decoded into replies_, one entry per answer,
// so a test can look up answers by request number.
class ObjectBridgeTest : public qbtest::BridgeTest {
  protected:
    void SetUp() override {
        // The base fixture is set up before any file is written through its folder helpers.
        BridgeTest::SetUp();
        // main.htm and frame.htm lie in the page folder and Elsewhere/page.htm outside it, so
        // Inside and Outside point at real files.
        Put(ResourcesFolder() + "main.htm", "<p>main</p>");
        Put(ResourcesFolder() + "frame.htm", "<p>frame</p>");
        Put(Path("Elsewhere/page.htm"), "<p>elsewhere</p>");
        // The probes, and one class that is listed but registered nowhere.
        bridge_ = std::make_unique<ObjectBridge>(
            kToken, browser::PageFolder(ResourcesFolder()),
            browser::ClassList{CLSID_Probe, CLSID_UnsafeProbe,
                               com::Guid("B41D0E00-5A1E-4C3B-9D2A-7E0B5F10A0EE")});
        // A reply is either one answer as a bare object or an array of answers; replyMessages_
        // counts signals and replies_ counts answers, so a six-request batch adds six answers but
        // one message.
        QObject::connect(bridge_.get(), &ObjectBridge::reply, [this](const QString& text) {
            ++replyMessages_;
            const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
            if (!json.isArray()) {
                replies_.push_back(json.object());
                return;
            }
            // Arrays are only for batches, so an array holding fewer than two answers fails the
            // test.
            EXPECT_GE(json.array().size(), 2) << "a single answer travels alone";
            for (const QJsonValue& answer : json.array()) {
                replies_.push_back(answer.toObject());
            }
        });
    }
    void TearDown() override {
        // The bridge goes first, releasing the objects it holds while the base fixture's state
        // still exists.
        bridge_.reset();
        BridgeTest::TearDown();
    }

    QString Inside(const char* name) const {
        return QString::fromStdString(FileUrl(ResourcesFolder() + name));
    }
    QString Outside() const { return QString::fromStdString(FileUrl(Path("Elsewhere/page.htm"))); }

    // No request number is added here, so attach, detach and release, which expect no answer, are
    // sent through Send directly.
    void Send(QJsonObject message) {
        bridge_->post(kToken, QString::fromUtf8(QJsonDocument(message).toJson()));
    }
    void Attach(const QString& doc, const QString& url, bool top) {
        Send({{"op", "attach"}, {"doc", doc}, {"url", url}, {"top", top}});
    }
    // The reply to a request, or an empty object when there was none.
    QJsonObject Ask(QJsonObject message) {
        // The search starts at the size before sending, so answers to earlier requests are never
        // returned; when the bridge answered nothing (a queued call, a bridge that is gone) the
        // empty object comes back.
        message.insert("req", ++request_);
        const std::size_t before = replies_.size();
        Send(message);
        for (std::size_t i = before; i < replies_.size(); ++i) {
            if (replies_[i].value("req").toInteger() == request_) {
                return replies_[i];
            }
        }
        return {};
    }
    QJsonObject Create(const QString& doc, int handle, const char* field, const QString& name) {
        // field is "progid" or "clsid"; the handle is the page's own number for the object, used
        // by later invoke and release messages of the same document.
        return Ask({{"op", "create"}, {"doc", doc}, {"handle", handle}, {field, name}});
    }
    static QJsonObject InvokeMessage(const QString& doc, int handle, const char* member,
                                     const char* kind, QJsonArray args = {}) {
        // kind "get" reads a property and "call" invokes a method.
        return {{"op", "invoke"},   {"doc", doc},   {"handle", handle},
                {"member", member}, {"kind", kind}, {"args", args}};
    }
    QJsonObject Invoke(const QString& doc, int handle, const char* member, const char* kind,
                       QJsonArray args = {}) {
        return Ask(InvokeMessage(doc, handle, member, kind, std::move(args)));
    }
    // A call sent with a request number of its own choosing (replies are collected).
    void SendCall(qint64 req, const char* member, const char* kind) {
        // Always addresses handle 1 of the top document, the object the nested-loop tests create.
        QJsonObject message = InvokeMessage(kTop, 1, member, kind);
        message.insert("req", req);
        Send(message);
    }
    // Sends requests as one batch, as the page scripts do; each gets the request number req0,
    // req0+1, ...
    void SendBatch(std::vector<QJsonObject> requests, qint64 req0) {
        // With req0 = 10 and six requests the numbers are 10 to 15, which
        // ABatchIsServedInOrderAndAnsweredInOneMessage checks answer by answer.
        QJsonArray batch;
        for (QJsonObject& request : requests) {
            request.insert("req", req0++);
            batch.append(request);
        }
        // postBatch takes the array itself, unlike post, which takes JSON text.
        bridge_->postBatch(kToken, batch);
    }
    static QString ErrorOf(const QJsonObject& reply) {
        // Yields an empty string when the reply has no error, so comparisons against an expected
        // message still work on successes.
        return reply.value("error").toObject().value("message").toString();
    }

    std::unique_ptr<ObjectBridge> bridge_;
    std::vector<QJsonObject> replies_;  // each answer, also those of a batch
    // Reply signals received, as opposed to the answers they carry.
    std::size_t replyMessages_ = 0;
    // The last number used by Ask; SendCall and SendBatch choose theirs directly, such as 99 and
    // 100.
    int request_ = 0;
};

// All cases run in order against one probe object with handle 1, so a case that fails must leave
// it usable for the next.
TEST_F(ObjectBridgeTest, MembersAnswerWithTheirResultsOrTheirFailures) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());

    struct Case {
        const char* member;
        const char* kind;
        QJsonArray args;
        QJsonValue value;   // expected result (undefined: none)
        const char* error;  // expected message when the call fails
        qint32 number;      // and its number
    };
    // JSON has no undefined, so a script's undefined travels as this marker object.
    const QJsonObject undefinedArg{{"undefined", true}};
    const Case cases[] = {
        {"Greeting", "get", {}, "Hello from the probe", nullptr, 0},
        {"greeting", "get", {}, "Hello from the probe", nullptr, 0},   // names ignore case
        {"Greeting", "call", {}, "Hello from the probe", nullptr, 0},  // as script engines do
        {"Join", "call", {"ab", 3}, "ab|ab|ab", nullptr, 0},
        {"Join", "call", {undefinedArg, 2}, "|", nullptr, 0},  // undefined reads as ""
        {"Half", "call", {5}, 2.5, nullptr, 0},
        {"Half", "call", {"7"}, 3.5, nullptr, 0},  // text converts to the declared type
        {"Half", "call", {1e300}, 5e299, nullptr, 0},
        {"Nested", "call", {}, QJsonValue::Undefined, nullptr, 0},
        {"Join", "get", {}, {}, "Join: Member not found.", static_cast<qint32>(0x80020003)},
        {"Frobnicate",
         "call",
         {},
         {},
         "Frobnicate: Unknown name.",
         static_cast<qint32>(0x80020006)},
        {"Join",
         "call",
         {"ab"},
         {},
         "Join: Invalid number of parameters.",
         static_cast<qint32>(0x8002000E)},
        {"Join",
         "call",
         {"ab", "many"},
         {},
         "Join: Type mismatch. (argument 2)",
         static_cast<qint32>(0x80020005)},
        {"Join",
         "call",
         {QJsonValue::Null, 1},
         {},
         "Join: Type mismatch. (argument 1)",
         static_cast<qint32>(0x80020005)},
        {"Join",
         "call",
         {"ab", 3e10},
         {},
         "Join: Out of present range. (argument 2)",
         static_cast<qint32>(0x8002000A)},
        // The member's own failures: DISP_E_EXCEPTION with its description and scode.
        {"Join",
         "call",
         {"ab", -1},
         {},
         "Join: The parameter is incorrect.",
         static_cast<qint32>(0x80070057)},
        {"Fail", "call", {"disk full"}, {}, "Fail: disk full", static_cast<qint32>(0x80004005)},
    };
    // A null error means success: the value must match, and an Undefined expected value means the
    // reply must have no "value" key at all, as for Nested.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.kind);
        const QJsonObject reply = Invoke(kTop, 1, c.member, c.kind, c.args);
        ASSERT_FALSE(reply.isEmpty()) << "no reply";
        EXPECT_EQ(reply.value("doc").toString(), kTop);
        if (c.error == nullptr) {
            EXPECT_TRUE(reply.value("ok").toBool()) << ErrorOf(reply).toStdString();
            EXPECT_EQ(reply.value("value"), c.value);
            // Checking the key separately tells an absent result from one that is null.
            EXPECT_EQ(reply.contains("value"), !c.value.isUndefined());
        } else {
            EXPECT_FALSE(reply.value("ok").toBool());
            EXPECT_EQ(ErrorOf(reply).toStdString(), c.error);
            EXPECT_EQ(reply.value("error").toObject().value("number").toInteger(), c.number);
        }
    }
    // A member's own failure also names its source, the ProgID the object was created by.
    const QJsonObject fail = Invoke(kTop, 1, "Fail", "call", {"x"});
    EXPECT_EQ(fail.value("error").toObject().value("source").toString(), "QBBridgeTest.Probe");
}

TEST_F(ObjectBridgeTest, ArgumentsByReferenceComeBackWithWhatTheMemberLeftInThem) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    const QJsonObject undefinedArg{{"undefined", true}};

    // Arguments 1 and 2 are references holding initial values; "refs" is keyed by 0-based argument
    // index, so only "1" and "2" appear: 3 is the length of "abc" and "x:abc" is the tail with the
    // text appended.
    const QJsonObject reply = Invoke(kTop, 1, "Measure", "call",
                                     {"abc", QJsonObject{{"ref", 0}}, QJsonObject{{"ref", "x:"}}});
    ASSERT_TRUE(reply.value("ok").toBool()) << ErrorOf(reply).toStdString();
    EXPECT_EQ(reply.value("refs").toObject(), (QJsonObject{{"1", 3}, {"2", "x:abc"}}));

    // An out parameter may start empty; plain arguments never come back.
    const QJsonObject fromEmpty =
        Invoke(kTop, 1, "Measure", "call",
               {"", QJsonObject{{"ref", undefinedArg}}, QJsonObject{{"ref", "tail"}}});
    // From "" the length comes back 0 and the tail is unchanged, "tail".
    EXPECT_EQ(fromEmpty.value("refs").toObject(), (QJsonObject{{"1", 0}, {"2", "tail"}}));
    EXPECT_FALSE(Invoke(kTop, 1, "Join", "call", {"ab", 2}).contains("refs"));

    // A member that fails sends back no references; malformed references are refused.
    EXPECT_FALSE(Invoke(kTop, 1, "Fail", "call", {QJsonObject{{"ref", "why"}}}).contains("refs"));
    // A reference inside a reference, a reference with an extra key, and one holding an array;
    // each sits at index 1, and the message names "argument 2", so error messages count arguments
    // from 1 while "refs" keys count from 0.
    for (const QJsonValue& bad : {QJsonValue(QJsonObject{{"ref", QJsonObject{{"ref", 1}}}}),
                                  QJsonValue(QJsonObject{{"ref", 1}, {"extra", 2}}),
                                  QJsonValue(QJsonObject{{"ref", QJsonArray{1}}})}) {
        const QJsonObject refused = Invoke(kTop, 1, "Measure", "call", {"a", bad, "b"});
        EXPECT_FALSE(refused.value("ok").toBool());
        EXPECT_NE(ErrorOf(refused).indexOf("argument 2"), -1) << ErrorOf(refused).toStdString();
    }
}

TEST_F(ObjectBridgeTest, ObjectsAreCreatedByProgIdOrClassIdAndFailuresStayWithTheirHandle) {
    Attach(kTop, Inside("main.htm"), true);
    struct Case {
        const char* field;
        QString name;
        const char* error;  // null: created
    };
    // Seven cases, three of which succeed; each gets its own handle from 1 to 7.
    const Case cases[] = {
        {"progid", "QBBridgeTest.Probe", nullptr},
        {"clsid", kProbeClsid, nullptr},
        {"clsid", "{" + kProbeClsid.toLower() + "}", nullptr},
        {"progid", "QBBridgeTest.Missing",
         "Automation server can't create object (QBBridgeTest.Missing): Invalid class string."},
        {"clsid", "B41D0E00-5A1E-4C3B-9D2A-7E0B5F10A0EE",
         "Automation server can't create object (clsid:B41D0E00-5A1E-4C3B-9D2A-7E0B5F10A0EE): "
         "Class not registered."},
        {"clsid", "not-a-class",
         "Automation server can't create object (clsid:not-a-class): Invalid class string."},
        {"progid", "QBBridgeTest.Unsafe",
         "Automation server can't create object (QBBridgeTest.Unsafe): the object is not safe "
         "for scripting."},
    };
    int handle = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ++handle;
        const QJsonObject created = Create(kTop, handle, c.field, c.name);
        // Called on every handle, including those whose creation failed, because a failed creation
        // leaves its handle answering with the creation error.
        const QJsonObject call = Invoke(kTop, handle, "Greeting", "get");
        if (c.error == nullptr) {
            EXPECT_TRUE(created.value("ok").toBool()) << ErrorOf(created).toStdString();
            // A successful creation answers with an object that marks the class as invisible at
            // run time.
            EXPECT_EQ(created.value("value").toObject(), QJsonObject({{"invisible", true}}))
                << "the class is registered as invisible at run time";
            EXPECT_EQ(call.value("value").toString(), "Hello from the probe");
        } else {
            EXPECT_EQ(ErrorOf(created).toStdString(), c.error);
            EXPECT_EQ(ErrorOf(call).toStdString(), c.error) << "calls repeat why creation failed";
        }
    }
    // Three of the seven cases succeeded; failed handles keep their error but no object.
    EXPECT_EQ(bridge_->ObjectCount(), 3u) << "only the created objects are held";
}

// A page creates objects of the classes the window serves and of no other class
// registered on the machine, whichever way it names it; the module of a refused class
// is not even loaded.
TEST_F(ObjectBridgeTest, ClassesTheWindowDoesNotServeAreRefusedBeforeTheirModuleLoads) {
    Attach(kTop, Inside("main.htm"), true);
    // The served list is replaced by the unsafe probe alone, so the probe is refused by ProgID and
    // by class id, and QBStorage.IdentityCtr, which this bridge was never given, is refused too.
    bridge_->SetClasses({CLSID_UnsafeProbe});
    const struct {
        const char* field;
        QString name;
        // The class as the error message names it: a ProgID as is, a class id with a "clsid:"
        // prefix.
        std::string shown;
    } cases[] = {
        {"progid", "QBBridgeTest.Probe", "QBBridgeTest.Probe"},
        {"clsid", kProbeClsid, "clsid:" + kProbeClsid.toStdString()},
        {"progid", "QBStorage.IdentityCtr", "QBStorage.IdentityCtr"},
    };
    int handle = 0;
    for (const auto& c : cases) {
        const QJsonObject created = Create(kTop, ++handle, c.field, c.name);
        EXPECT_FALSE(created.value("ok").toBool()) << c.shown;
        EXPECT_EQ(ErrorOf(created).toStdString(), "Automation server can't create object (" +
                                                      c.shown +
                                                      "): this window does not serve this class.");
        EXPECT_EQ(created.value("error").toObject().value("number").toInt(), kAccessDenied);
    }
    EXPECT_EQ(bridge_->ObjectCount(), 0u);
    // Refusal comes before creation, so neither the probe's module nor any other server module was
    // loaded.
    EXPECT_FALSE(ProbeLoaded());
    EXPECT_EQ(com::LoadedServerCount(), 0u) << "no module was loaded for a refused class";
}

// Pages whose folder cannot be trusted get nothing, and are told why.
TEST_F(ObjectBridgeTest, ADistrustedFolderGetsNoObjectsAndThePageLearnsWhy) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    // The reason is appended to the refusal after a colon and applies both to creating and to
    // calling objects that already exist.
    bridge_->SetDistrust("the folder /x can be changed by other users.");
    const QString refused =
        "This page may not use the server's objects: the folder /x can be changed by other "
        "users.";
    EXPECT_EQ(ErrorOf(Create(kTop, 2, "progid", "QBBridgeTest.Probe")), refused);
    EXPECT_EQ(ErrorOf(Invoke(kTop, 1, "Greeting", "get")), refused);
    // An empty reason lifts the refusal, and the object created before it answers again, so
    // distrust did not release it.
    bridge_->SetDistrust("");
    EXPECT_EQ(Invoke(kTop, 1, "Greeting", "get").value("value").toString(), "Hello from the probe");
}

TEST_F(ObjectBridgeTest, OnlyDocumentsOfThePagesFolderUnderATopDocumentOfItMayUseObjects) {
    struct Case {
        const char* what;
        bool topInside;
        const char* frame;  // null: the call comes from the top document
        bool allowed;
    };
    const Case cases[] = {
        {"top document inside", true, nullptr, true},
        {"top document elsewhere", false, nullptr, false},
        {"frame inside, top inside", true, "inside", true},
        {"frame elsewhere, top inside", true, "elsewhere", false},
        {"frame inside, top elsewhere", false, "inside", false},
        {"frame with a web URL", true, "http", false},
        {"frame that never attached", true, "none", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case uses its own top id, all '1's when inside the folder and all '2's when
        // elsewhere, attached as a top document.
        const QString top = QString(32, c.topInside ? u'1' : u'2');
        Attach(top, c.topInside ? Inside("main.htm") : Outside(), true);
        QString doc = top;
        if (c.frame != nullptr) {
            // Every framed case uses kFrame; with "none" it is never attached, so the bridge knows
            // no URL for it.
            doc = kFrame;
            const std::string frame = c.frame;
            if (frame != "none") {
                Attach(doc,
                       frame == "inside"      ? Inside("frame.htm")
                       : frame == "elsewhere" ? Outside()
                                              : QStringLiteral("http://example.com/a.htm"),
                       false);
            }
        }
        const QJsonObject created = Create(doc, 1, "progid", "QBBridgeTest.Probe");
        if (c.allowed) {
            EXPECT_TRUE(created.value("ok").toBool()) << ErrorOf(created).toStdString();
            EXPECT_EQ(bridge_->ObjectCount(), 1u);
        } else {
            EXPECT_EQ(ErrorOf(created), "This page may not use the server's objects.");
            EXPECT_EQ(created.value("error").toObject().value("number").toInteger(), kAccessDenied);
            // Nothing was created, so a call on handle 1 fails as well.
            EXPECT_EQ(Invoke(doc, 1, "Greeting", "get").value("ok"), false);
            EXPECT_EQ(bridge_->ObjectCount(), 0u);
        }
        // Completing a top document other than the case's releases its objects, as
        // ObjectsGoWithTheDocumentThatCreatedThem shows, so each case starts with none.
        bridge_->TopDocumentCompleted(kOtherTop);  // the next case starts afresh
    }
}

TEST_F(ObjectBridgeTest, AHandleMeansAnObjectOnlyInItsOwnDocument) {
    Attach(kTop, Inside("main.htm"), true);
    Attach(kFrame, Inside("frame.htm"), false);
    // Handle 7 belongs to kTop only: kFrame asking for 7 finds nothing, and creating 7 again in
    // kTop is refused rather than replacing the object.
    ASSERT_TRUE(Create(kTop, 7, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    const QString missing = "The object does not exist (it was released or never created).";
    EXPECT_EQ(ErrorOf(Invoke(kFrame, 7, "Greeting", "get")), missing);
    EXPECT_EQ(ErrorOf(Create(kTop, 7, "progid", "QBBridgeTest.Probe")),
              "The page already has an object with this handle.");
    // Release carries no request number, so it is sent without waiting for an answer.
    Send({{"op", "release"}, {"doc", kTop}, {"handle", 7}});
    EXPECT_EQ(ErrorOf(Invoke(kTop, 7, "Greeting", "get")), missing);
    EXPECT_EQ(bridge_->ObjectCount(), 0u);
}

TEST_F(ObjectBridgeTest, ObjectsGoWithTheDocumentThatCreatedThem) {
    // Both documents create handle 1; the same number in two documents names two objects, hence
    // the count of 2.
    auto fill = [this] {
        Attach(kTop, Inside("main.htm"), true);
        Attach(kFrame, Inside("frame.htm"), false);
        ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
        ASSERT_TRUE(Create(kFrame, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
        ASSERT_EQ(bridge_->ObjectCount(), 2u);
    };
    fill();
    // Completion of the top document itself is not a reason to release; completion of another top
    // document is.
    bridge_->TopDocumentCompleted(kTop);
    EXPECT_EQ(bridge_->ObjectCount(), 2u) << "the top document itself completing keeps them";
    Send({{"op", "detach"}, {"doc", kFrame}});
    EXPECT_EQ(bridge_->ObjectCount(), 1u) << "a frame that goes takes its objects";

    Send({{"op", "detach"}, {"doc", kTop}});
    EXPECT_EQ(bridge_->ObjectCount(), 0u) << "the top document takes everything";

    fill();
    bridge_->TopDocumentCompleted(kOtherTop);
    EXPECT_EQ(bridge_->ObjectCount(), 0u) << "another top document completed";
    // With no object left, the probe's module may be freed, which ProbeLoaded then reports.
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ProbeLoaded()) << "nothing holds the module any more";

    fill();
    // Attaching a different top document releases what the earlier one and its frame held.
    Attach(kOtherTop, Inside("main.htm"), true);
    EXPECT_EQ(bridge_->ObjectCount(), 0u) << "another top document attached";

    fill();
    // Destroying the bridge releases all objects it holds.
    bridge_.reset();
    CoFreeUnusedLibraries();
    EXPECT_FALSE(ProbeLoaded()) << "the bridge releases everything when it goes";
}

TEST_F(ObjectBridgeTest, ForeignAndMalformedMessagesChangeNothing) {
    Attach(kTop, Inside("main.htm"), true);
    // Another token: ignored entirely.
    bridge_->post(QStringLiteral("fedcba9876543210fedcba9876543210"),
                  QStringLiteral(R"({"op":"create","doc":"%1","req":1,"handle":1,)"
                                 R"("progid":"QBBridgeTest.Probe"})")
                      .arg(kTop));
    bridge_->postBatch(QStringLiteral("fedcba9876543210fedcba9876543210"),
                       QJsonArray{QJsonObject{{"op", "create"},
                                              {"doc", kTop},
                                              {"req", 1},
                                              {"handle", 1},
                                              {"progid", "QBBridgeTest.Probe"}}});
    EXPECT_TRUE(replies_.empty());
    EXPECT_EQ(bridge_->ObjectCount(), 0u);

    // Malformed, but naming a document and request: refused with a reply.
    const QJsonObject refused = Invoke(kTop, 1, "a b", "call");
    EXPECT_EQ(ErrorOf(refused),
              "The bridge refused a malformed request: the member name is not a name.");

    // Not even a document: no reply at all.
    bridge_->post(kToken, QStringLiteral("[1,2,3]"));
    bridge_->post(kToken, QStringLiteral(R"({"op":"create","req":5})"));
    EXPECT_EQ(replies_.size(), 1u);
    EXPECT_EQ(bridge_->ObjectCount(), 0u);
}

TEST_F(ObjectBridgeTest, CallsThatArriveDuringANestedLoopWaitForTheCallInProgress) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    std::size_t queuedInside = 0;
    std::size_t repliesInside = 0;
    // The callback runs inside the probe's Nested member, standing in for the loop a message box
    // runs; a call sent there must wait.
    SetNestedLoop([&] {
        // A message box is up; the page sends another call meanwhile.
        SendCall(100, "Greeting", "get");
        queuedInside = bridge_->QueuedCount();
        repliesInside = replies_.size();
    });
    const std::size_t before = replies_.size();
    // Request 99 runs Nested; request 100 arrives meanwhile, is queued and unanswered, and is
    // answered after 99, which the log confirms by showing Greeting after Nested ended.
    SendCall(99, "Nested", "call");
    EXPECT_EQ(queuedInside, 1u) << "the second call waits";
    EXPECT_EQ(repliesInside, before) << "and is not answered inside the first";
    ASSERT_EQ(replies_.size(), before + 2);
    EXPECT_EQ(replies_[before].value("req").toInteger(), 99);
    EXPECT_EQ(replies_[before + 1].value("req").toInteger(), 100);
    EXPECT_EQ(bridge_->QueuedCount(), 0u);
    EXPECT_EQ(Invoke(kTop, 1, "Log", "get").value("value").toString().toStdString(),
              "Nested>,Nested<,Greeting");
}

TEST_F(ObjectBridgeTest, ABatchIsServedInOrderAndAnsweredInOneMessage) {
    Attach(kTop, Inside("main.htm"), true);
    const std::size_t messagesBefore = replyMessages_;
    // The create comes first so that later calls in the same batch find handle 1; the six requests
    // are numbered 10 to 15.
    SendBatch({{{"op", "create"}, {"doc", kTop}, {"handle", 1}, {"progid", "QBBridgeTest.Probe"}},
               InvokeMessage(kTop, 1, "Join", "call", {"ab", 2}),
               InvokeMessage(kTop, 1, "Fail", "call", {"why"}),
               InvokeMessage(kTop, 1, "a b", "call"),  // malformed: refused alone
               InvokeMessage(kTop, 1, "Half", "call", {3}),
               InvokeMessage(kTop, 1, "Log", "get")},
              10);
    // Six answers arrive in one reply message.
    EXPECT_EQ(replyMessages_, messagesBefore + 1);
    ASSERT_EQ(replies_.size(), 6u);
    for (std::size_t i = 0; i < replies_.size(); ++i) {
        EXPECT_EQ(replies_[i].value("req").toInteger(), 10 + static_cast<qint64>(i));
        EXPECT_EQ(replies_[i].value("doc").toString(), kTop);
    }
    EXPECT_TRUE(replies_[0].value("ok").toBool());
    EXPECT_EQ(replies_[1].value("value").toString(), "ab|ab");
    EXPECT_EQ(ErrorOf(replies_[2]), "Fail: why");
    // The malformed request is refused on its own while the requests around it are still served.
    EXPECT_EQ(ErrorOf(replies_[3]),
              "The bridge refused a malformed request: the member name is not a name.");
    EXPECT_EQ(replies_[4].value("value").toDouble(), 1.5);
    // The log ends with Join, Fail and Half: the refused request never reached the object, and
    // Fail is logged although it failed.
    EXPECT_TRUE(replies_[5].value("value").toString().endsWith("Join,Fail,Half"))
        << replies_[5].value("value").toString().toStdString();
}

TEST_F(ObjectBridgeTest, BatchesBeyondTheLimitAreRefusedWholeAndLongOnesAnsweredInParts) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    // kMaxBatch calls are served in one message; one more and the whole batch is refused, its
    // answers needing two messages.
    struct Case {
        std::size_t calls;
        bool served;
        std::size_t messages;  // reply messages
    } const cases[] = {
        {browser::kMaxBatch, true, 1},
        {browser::kMaxBatch + 1, false, 2},  // more answers than one reply carries
    };
    for (const Case& c : cases) {
        replies_.clear();
        replyMessages_ = 0;
        // Every call is Half(4), numbered from 1, so each answer can be matched by position.
        SendBatch(std::vector<QJsonObject>(c.calls, InvokeMessage(kTop, 1, "Half", "call", {4})),
                  1);
        ASSERT_EQ(replies_.size(), c.calls);
        EXPECT_EQ(replyMessages_, c.messages);
        for (std::size_t i = 0; i < c.calls; ++i) {
            ASSERT_EQ(replies_[i].value("req").toInteger(), static_cast<qint64>(i + 1));
            ASSERT_EQ(replies_[i].value("ok").toBool(), c.served) << i;
        }
        // Every call of the oversized batch is refused, and the last answer carries the reason.
        if (!c.served) {
            EXPECT_EQ(ErrorOf(replies_.back()),
                      "The bridge refused a malformed request: the message holds more than "
                      "1024 requests.");
        }
    }
}

TEST_F(ObjectBridgeTest, ABatchThatArrivesDuringANestedLoopWaitsAndKeepsItsOrder) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    std::size_t queuedInside = 0;
    // A batch numbered 100 and 101 arrives while call 99 runs Nested; both are queued and answered
    // after 99, in batch order.
    SetNestedLoop([&] {
        SendBatch({InvokeMessage(kTop, 1, "Greeting", "get"),
                   InvokeMessage(kTop, 1, "Join", "call", {"x", 1})},
                  100);
        queuedInside = bridge_->QueuedCount();
    });
    // Cleared so that the three answers of this test sit at indexes 0 to 2.
    replies_.clear();
    SendCall(99, "Nested", "call");
    EXPECT_EQ(queuedInside, 2u);
    ASSERT_EQ(replies_.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(replies_[i].value("req").toInteger(), 99 + static_cast<qint64>(i));
    }
    EXPECT_TRUE(Invoke(kTop, 1, "Log", "get")
                    .value("value")
                    .toString()
                    .endsWith("Nested>,Nested<,Greeting,Join"));
}

TEST_F(ObjectBridgeTest, TheBridgeMayGoWhileAMemberRunsANestedLoop) {
    Attach(kTop, Inside("main.htm"), true);
    ASSERT_TRUE(Create(kTop, 1, "progid", "QBBridgeTest.Probe").value("ok").toBool());
    // Call 100 is queued and then the bridge is destroyed while Nested still runs.
    SetNestedLoop([&] {
        SendCall(100, "Greeting", "get");
        bridge_.reset();  // the window closed while a message box was up
    });
    const std::size_t before = replies_.size();
    SendCall(99, "Nested", "call");
    // Neither the queued call nor the call in progress is answered.
    EXPECT_EQ(replies_.size(), before) << "nothing is answered by a bridge that is gone";
    CoFreeUnusedLibraries();
    // The probe's module can unload, so the object used by Nested was released once the call
    // returned.
    EXPECT_FALSE(ProbeLoaded()) << "the object in use was released when its call returned";
}

}  // namespace
