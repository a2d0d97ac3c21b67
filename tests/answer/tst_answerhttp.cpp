#include "AnswerStack.h"
#include "TableRows.h"
#include "TestHttpServer.h"
#include "answer/AIModels.h"
#include "answer/AISettings.h"
#include "answer/AnswerEventParser.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <httplib.h>
#include <mutex>

using namespace notchora;
using test::addRows;
using Event = AnswerEventParser::Event;
using Events = QList<Event>;

namespace notchora {
// Readable failures for QCOMPARE on events.
char* toString(const AnswerEventParser::Event& event) {
    static const char* types[] = {"token", "done", "failure"};
    const QByteArray text = QByteArray(types[int(event.type)]) + "(" + event.text.toUtf8() + ", " +
                            QJsonDocument(event.result).toJson(QJsonDocument::Compact) + ", " +
                            QByteArray::number(event.status) + ", reason " +
                            QByteArray::number(int(event.reason)) + ")";
    return qstrdup(text.constData());
}
} // namespace notchora

namespace {

Event token(const QString& text) {
    return Event::token(text);
}
Event done(const QString& text) {
    return Event::done(QJsonObject{{"text", text}});
}
const Event broken = Event::failure(Event::Reason::Broken, 0,
                                    "Koneksi terputus sebelum jawaban selesai. Coba lagi.");
Event serviceError(const QString& detail) {
    return Event::failure(Event::Reason::ServiceError, 502,
                          QStringLiteral("Layanan AI gagal di tengah jawaban: ") + detail);
}

Events parse(const QList<QByteArray>& pieces) {
    AnswerEventParser parser;
    Events events;
    for (const QByteArray& piece : pieces)
        events += parser.feed(piece);
    return events + parser.finish();
}

const QByteArray doneX = "event: done\ndata: {\"answers\":[{\"text\":\"x\"}]}\n";
const QByteArray sample = ": keep-alive\n"
                          "event: token\ndata: {\"text\":\"Halo \"}\n\n"
                          "event: token\ndata: {\"text\":\"dunia \\u00e9\\n\"}\n\n"
                          "event: token\ndata: {\"text\":\"\xF0\x9F\x91\x8D\"}\n\n"
                          "event: done\n"
                          "data: {\"answers\":[{\"text\":\"Halo dunia\"},{\"text\":\"lain\"}]}\n\n";
const Events sampleEvents{token("Halo "), token(QStringLiteral("dunia \u00e9\n")),
                          token(QStringLiteral("\U0001F44D")), done("Halo dunia")};

struct MapRow {
    const char* name;
    int status;
    QByteArray body;
    QString retryAfter; // null: no header
    QString message;
    int seconds; // -1: none
};
struct BrokenRow {
    const char* name;
    bool listening;
    QByteArray answer;
    bool hangUp;
    AnswerAPIError::Kind kind;
    QString message;
};

} // namespace

Q_DECLARE_METATYPE(MapRow)
Q_DECLARE_METATYPE(BrokenRow)

// Talking to the answer service: what is sent, and how replies, failures and the event
// stream are read.
class AnswerHTTPTest : public QObject {
    Q_OBJECT
    std::unique_ptr<test::AnswerStack> m_stack;
    std::unique_ptr<test::TestHttpServer> m_server;
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body = "{}";
    std::string m_retryAfter;
    httplib::Request m_lastRequest;

    AnswerHTTPResult postAndWait(const std::optional<QString>& bearer,
                                 const QJsonObject& json = {{"a", 1}}) {
        QObject owner;
        AnswerHTTPCall* call = m_stack->http.post("v1/answer", json, bearer, &owner);
        QSignalSpy finished(call, &AnswerHTTPCall::finished);
        if (!finished.wait(10000))
            qWarning("post did not finish");
        return call->result();
    }
    void serve(int status, std::string body, std::string retryAfter = {}) {
        std::lock_guard lock(m_mutex);
        m_status = status;
        m_body = std::move(body);
        m_retryAfter = std::move(retryAfter);
    }

private slots:
    void init() {
        m_stack = std::make_unique<test::AnswerStack>();
        m_server = std::make_unique<test::TestHttpServer>();
        m_server->server().Post(
            ".*", [this](const httplib::Request& request, httplib::Response& response) {
                std::lock_guard lock(m_mutex);
                m_lastRequest = request;
                response.status = m_status;
                if (!m_retryAfter.empty())
                    response.set_header("Retry-After", m_retryAfter);
                response.set_content(m_body, "application/json");
            });
        QVERIFY(m_server->start());
        m_stack->setBase(m_server->url("/svc"));
        serve(200, "{}");
    }
    void detailMessage_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected"); // null: nothing
        const std::pair<const char*, const char*> rows[] = {
            {R"({"detail":"Kunci salah","error":"x"})", "Kunci salah"},
            {R"({"detail":{"error_description":"desc","error":"e"}})", "desc"},
            {R"({"detail":{"error":"e"}})", "e"},
            {R"({"detail":{"code":1},"message":"m"})", nullptr}, // no top-level fallback
            {R"({"detail":[{"msg":"satu"},{"loc":1},{"msg":"dua"}]})", "satu; dua"},
            {R"({"detail":3,"error":"err"})", "err"},
            {R"({"message":"pesan"})", "pesan"},
            {R"({"error":"a","message":"b"})", "a"},
            {R"({"error":{},"message":"b"})", "b"},
            {R"({"error":"","message":"b"})", "b"}, // a blank text falls through
            {R"({"detail":" \n","error":"e"})", "e"},
            {R"({"error":" ","message":""})", nullptr},
            {R"(["x"])", nullptr}};
        for (const auto& [body, expected] : rows)
            QTest::newRow(body) << QByteArray(body) << QString(expected);
    }
    void detailMessage() {
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        QCOMPARE(AnswerHTTP::detailMessage(body),
                 expected.isNull() ? std::nullopt : std::optional(expected));
    }
    // The one table of statuses and their messages; the callers' tests only check that a
    // failure reaches them.
    void mapError_data() {
        const QByteArray none;
        const QByteArray detail = R"({"detail":"Teks server"})";
        const QString tooMany = "Terlalu banyak permintaan. Coba lagi sebentar lagi.";
        const QString html = "Server mengembalikan HTTP 500.";
        // clang-format off
        addRows<MapRow>({
            {"400 detail", 400, detail, {}, "Teks server", -1},
            {"400 plain", 400, none, {}, "Permintaan ditolak (400). Periksa konfigurasi app.", -1},
            {"401 ignores detail", 401, detail, {},
             "Sesi berakhir. Masuk lagi lewat Pengaturan → AI Assistant.", -1},
            {"422 msgs", 422, R"({"detail":[{"msg":"a"},{"msg":"b"}]})", {},
             "Data ditolak server: a; b.", -1},
            {"422 empty", 422, none, {}, "Data ditolak server: validasi gagal.", -1},
            {"429 seconds", 429, none, "30", "Terlalu banyak permintaan. Coba lagi dalam 30 detik.",
             30},
            {"429 no header", 429, detail, {}, tooMany, -1},
            {"429 date", 429, none, "Wed, 21 Oct 2026 07:28:00 GMT", tooMany, -1},
            {"502", 502, detail, {}, "Layanan AI sedang tidak tersedia. Coba lagi beberapa saat.",
             -1},
            {"503", 503, detail, "60", "Fitur jawaban AI sedang dimatikan oleh administrator.", 60},
            {"500 html", 500, "<html>oops</html>", {}, html, -1},
            {"404 message", 404, R"({"message":"Tidak ada"})", {}, "Tidak ada", -1},
            {"status 0", 0, none, {}, "Server mengembalikan HTTP 0.", -1}});
        // clang-format on
    }
    void mapError() {
        QFETCH(MapRow, row);
        const AnswerAPIError error = AnswerHTTP::mapError(
            row.status, row.body,
            row.retryAfter.isNull() ? std::nullopt : std::optional(row.retryAfter));
        AnswerAPIError expected = AnswerAPIError::make(row.status, row.message, row.status == 401);
        expected.retryAfter = row.seconds < 0 ? std::nullopt : std::optional(row.seconds);
        QCOMPARE(error, expected);
    }
    void webBase_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // empty: refused
        QTest::newRow("http") << "http://127.0.0.1:9000" << QString("http://127.0.0.1:9000");
        QTest::newRow("with path")
            << "https://x.example/base/" << QString("https://x.example/base/");
        const QString production = AISettings::productionBaseURL;
        QTest::newRow("not set") << QString() << production;
        QTest::newRow("empty") << QString("") << production;
        QTest::newRow("the old development default") << "http://127.0.0.1:8787" << production;
        QTest::newRow("not a URL") << "bukan url" << production;
        // Addresses that parse but reach no web service are refused, not sent to production.
        QTest::newRow("no scheme") << "answer.example.com" << QString();
        QTest::newRow("other scheme") << "ftp://answer.example.com" << QString();
        QTest::newRow("no host") << "http:///v1" << QString();
        QTest::newRow("other scheme, with keys")
            << "ftp://me:s3cret-key@answer.example.com/v1?api_key=s3cret-query#s3cret-frag"
            << QString();
    }
    void webBase() {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        m_stack->defaults.setValue("ai.baseURL",
                                   stored.isNull() ? QJsonValue(QJsonValue::Undefined) : stored);
        QCOMPARE(m_stack->http.webBase(), QUrl(expected));
        QCOMPARE(AISettings::baseURLProblem(stored).isEmpty(), !expected.isEmpty());
        QCOMPARE(AnswerHTTP::appendingPath(m_stack->http.webBase(), "api").path().count("//"), 0);
        if (!expected.isEmpty())
            return;
        // Every call ends with the reason, and nothing is sent anywhere. What is logged names
        // the address without any key it carries.
        QTest::failOnWarning(QRegularExpression("s3cret"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^(?!.*s3cret)"));
        const AnswerHTTPResult result = postAndWait(QString("tok"), {});
        QVERIFY(result.error.has_value());
        QCOMPARE(result.error->message, AISettings::baseURLProblem(stored));
    }
    void postSendsJson() {
        QVERIFY(postAndWait(QString("tok-123"), {{"grant_type", "x"}}).ok());
        std::lock_guard lock(m_mutex);
        QCOMPARE(QString::fromStdString(m_lastRequest.path), "/svc/api/v1/answer");
        QCOMPARE(QString::fromStdString(m_lastRequest.get_header_value("Authorization")),
                 "Bearer tok-123");
        QCOMPARE(QString::fromStdString(m_lastRequest.get_header_value("Content-Type")),
                 "application/json");
        QCOMPARE(QByteArray::fromStdString(m_lastRequest.body), R"({"grant_type":"x"})");
        QCOMPARE(m_stack->http.request("oauth/token", std::nullopt).transferTimeout(), 120000);
    }
    // A success is decoded with camel-case keys; status, body and header of a refusal reach
    // the error table; a success that is not JSON is a decoding error.
    void replies() {
        serve(200, R"({"access_token":"a","expires_in":60,"answers":[{"explanation_text":"e"}]})");
        const AnswerHTTPResult result = postAndWait(std::nullopt);
        QVERIFY(result.ok());
        QCOMPARE(result.json,
                 QJsonObject({{"accessToken", "a"},
                              {"expiresIn", 60},
                              {"answers", QJsonArray{QJsonObject{{"explanationText", "e"}}}}}));
        const QByteArray detail = R"({"detail":"x"})";
        serve(429, detail.toStdString(), "10");
        QCOMPARE(postAndWait(QString("t")).error,
                 std::optional(AnswerHTTP::mapError(429, detail, QString("10"))));
        serve(200, "<html>ok</html>");
        QCOMPARE(postAndWait(QString("t")).error, std::optional(AnswerHTTP::decodingError(200)));
    }
    void brokenConnections_data() {
        const auto service = AnswerAPIError::Kind::Service;
        const auto transport = AnswerAPIError::Kind::Transport;
        const QString notHttp = "Server mengembalikan HTTP 0.";
        const QByteArray cutShort = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                                    "Content-Length: 100\r\n\r\n{\"access_token\":";
        // clang-format off
        addRows<BrokenRow>({
            {"garbage, then hang up", true, "SSH-2.0-OpenSSH_9.2\r\nxx\r\n\r\n", true, service,
             notHttp},
            {"garbage, stays open", true, "220 smtp.example ESMTP\r\n", false, service, notHttp},
            {"hang up without a word", true, {}, true, service, notHttp},
            {"body cut short", true, cutShort, true, transport, "Koneksi jaringan terputus."},
            {"closed port", false, {}, false, transport, "Tidak dapat terhubung ke server."}});
        // clang-format on
    }
    void brokenConnections() {
        QFETCH(BrokenRow, row);
        // Something that does not speak HTTP properly, or nothing at all.
        QTcpServer raw;
        QVERIFY(raw.listen(QHostAddress::LocalHost));
        const quint16 port = raw.serverPort();
        if (!row.listening)
            raw.close();
        connect(&raw, &QTcpServer::newConnection, this, [&] {
            QTcpSocket* socket = raw.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [=] {
                socket->readAll();
                socket->write(row.answer);
                if (row.hangUp)
                    socket->disconnectFromHost();
            });
        });
        m_stack->setBase(QUrl(QString("http://127.0.0.1:%1").arg(port)));
        const AnswerHTTPResult result = postAndWait(std::nullopt);
        AnswerAPIError expected = AnswerAPIError::make(0, row.message);
        expected.kind = row.kind;
        QCOMPARE(result.error, std::optional(expected));
    }
    void destroyingTheOwnerCancels() {
        bool called = false;
        {
            QObject owner;
            m_stack->http.post("v1/answer", {}, std::nullopt, &owner,
                               [&called](const AnswerHTTPResult&) { called = true; });
        }
        // A later call completes only after the cancelled one would have.
        QVERIFY(postAndWait(std::nullopt).ok());
        QVERIFY(!called);
    }
    // The names `ask --mode` takes and the running program is handed.
    void modeStrings() {
        const QStringList names{"ask", "follow_up", "answer_screen", "explain_screen",
                                "summarize_screen"};
        const QList<AIMode> modes{AIMode::Ask, AIMode::FollowUp, AIMode::AnswerScreen,
                                  AIMode::ExplainScreen, AIMode::SummarizeScreen};
        for (qsizetype i = 0; i < names.size(); ++i) {
            QCOMPARE(stringValue(modes[i]), names[i]);
            QCOMPARE(aiModeFromString(names[i]), std::optional(modes[i]));
        }
        for (const char* refused : {"SUMMARIZE_SCREEN", "followUp", ""})
            QCOMPARE(aiModeFromString(refused), std::nullopt);
    }
    void questionTextIsCutAtWholeCharacters() {
        // 8001 emoji, 16002 units, cut to 8000 whole emoji.
        const QString emoji = QStringLiteral("\U0001F600").repeated(8001);
        const AnswerQuestion question = makeQuestion(emoji, AIMode::Ask, {});
        QCOMPARE(question.text, emoji.left(16000));
        QCOMPARE(question.type, "essay");
    }
    // Empty lists are sent, not left out; a screen question carries only its images.
    void questionJson() {
        const auto json = [](const AnswerQuestion& question) {
            return QJsonDocument(question.toJson()).toJson(QJsonDocument::Compact);
        };
        AnswerQuestion question = makeQuestion("Hai", AIMode::Ask, {});
        QCOMPARE(json(question),
                 R"({"id":"1","images":[],"options":[],"text":"Hai","type":"essay"})");
        question.options = {{"a", "Satu"}};
        QCOMPARE(question.toJson().value("options")[0].toObject(),
                 (QJsonObject{{"id", "a"}, {"text", "Satu"}}));
        const QList<EncodedImage> images{{QByteArray("\xff\xd8one", 5), 10, 20},
                                         {QByteArray("\xff\xd8two?", 6), 30, 40}};
        QCOMPARE(json(makeQuestion("ignored", AIMode::AnswerScreen, images)),
                 R"({"id":"1","images":["data:image/jpeg;base64,/9hvbmU=",)"
                 R"("data:image/jpeg;base64,/9h0d28/"],"options":[],"text":"","type":"screen"})");
    }
    // What an answer from the service shows: its keys decoded, then formatted.
    void answerShown_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("text");
        QTest::addColumn<double>("confidence"); // -1: none
        const QString none = "Server tidak memberikan jawaban untuk permintaan ini.";
        // clang-format off
        const std::tuple<const char*, const char*, QString, double> rows[] = {
            {"every key", R"({"id":"1","choice":["a","c"],"text":"t","confidence":0.5,"x":1})",
             "**Pilihan:** A, C\n\nt", 0.5},
            {"text trimmed, confidence above 1",
             R"({"choice":["b"],"text":"  Karena itu.  \n","confidence":1.7})",
             "**Pilihan:** B\n\nKarena itu.", 1.0},
            {"choices without text", R"({"choice":["a","d"],"confidence":0.4})",
             "**Pilihan:** A, D", 0.4},
            {"empty choice list", R"({"choice":[],"text":"Teks"})", "Teks", -1},
            {"only spaces", R"({"text":"   \n ","confidence":0.9})", none, 0.9},
            {"zero confidence", R"({"text":"x","confidence":0})", "x", -1},
            {"explanation is never shown", R"({"explanation":"Penjelasan"})", none, -1},
            {"wrong types read as absent", R"({"choice":[1],"text":null,"confidence":"high"})",
             none, -1},
            {"a choice that is not a string voids the list", R"({"choice":["a",1],"text":"x"})",
             "x", -1}};
        // clang-format on
        for (const auto& [name, json, text, confidence] : rows)
            QTest::newRow(name) << QByteArray(json) << text << confidence;
    }
    void answerShown() {
        QFETCH(QByteArray, json);
        QFETCH(QString, text);
        QFETCH(double, confidence);
        const FormattedAnswer formatted =
            notchora::format(AnswerResult::fromJson(QJsonDocument::fromJson(json).object()));
        QCOMPARE(formatted.text, text);
        QCOMPARE(formatted.confidence, confidence < 0 ? std::nullopt : std::optional(confidence));
    }
    void everySplitGivesTheSameEvents_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Events>("expected");
        const QByteArray crlf = QByteArray(sample).replace("\n", "\r\n");
        const Events cutShort = sampleEvents.mid(0, 3) + Events{broken};
        QTest::newRow("LF") << sample << sampleEvents;
        QTest::newRow("CRLF") << crlf << sampleEvents;
        QTest::newRow("CR") << QByteArray(sample).replace("\n", "\r") << sampleEvents;
        QTest::newRow("byte-order mark") << QByteArray("\xEF\xBB\xBF") + sample << sampleEvents;
        QTest::newRow("nothing is read after done")
            << sample + "event: token\ndata: {\"text\":\"late\"}\n\n"
            << sampleEvents;
        QTest::newRow("no done") << sample.left(sample.indexOf("event: done")) << cutShort;
        // The body stops between "\r" and "\n".
        QTest::newRow("CRLF, no done") << crlf.left(crlf.indexOf("event: done") - 1) << cutShort;
    }
    void everySplitGivesTheSameEvents() {
        QFETCH(QByteArray, stream);
        QFETCH(Events, expected);
        QCOMPARE(parse({stream}), expected);
        for (qsizetype cut = 0; cut <= stream.size(); ++cut)
            QCOMPARE(parse({stream.left(cut), stream.mid(cut)}), expected);
        QList<QByteArray> bytes;
        for (char c : stream)
            bytes.append(QByteArray(1, c));
        QCOMPARE(parse(bytes), expected);
    }
    void lines_data() {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<Events>("expected");
        const QByteArray tokenA = "data: {\"text\":\"a\"}\n";
        const Events endA{token("a"), done("x")};
        const Events onlyX{done("x")};
        const Event undecodable =
            Event::failure(Event::Reason::Undecodable, 0, AnswerEventParser::undecodableMessage);
        const Event modelFailed = serviceError("Model gagal menjawab.");
        // clang-format off
        const std::tuple<const char*, QByteArray, Events> rows[] = {
            {"comments between name and data", ": one\nevent: token\n:two\n" + tokenA + doneX,
             endA},
            {"blank lines keep the name", "event: token\n\n\r\n\n" + tokenA + doneX, endA},
            {"data without a name", tokenA + doneX, onlyX},
            {"unknown name, then reset", "event: delta\n" + tokenA + tokenA + doneX, onlyX},
            {"tokens that do not decode are skipped",
             "event: token\ndata: not json\nevent: token\ndata: {\"text\":3}\nevent: token\n"
             "data: [\"a\"]\nevent: token\ndata: {\"text\":\"a\"} tail\nevent: token\n"
             "data: {\"text\":\"\xFF\"}\nevent: token\ndata:\nevent: token\n" + tokenA + doneX,
             endA},
            // Which payloads decode the fuzzer checks against the JSON parser; here only that an
            // empty one counts.
            {"empty token", "event: token\ndata: {\"text\":\"\"}\n" + doneX,
             {token(""), done("x")}},
            {"done with empty answers",
             "event: token\n" + tokenA + "event: done\ndata: {\"answers\":[]}\n",
             {token("a"), Event::failure(Event::Reason::NoAnswers, 200,
                                         "Server tidak mengembalikan jawaban.")}},
            {"done not JSON", "event: done\ndata: {answers}\n", {undecodable}},
            {"done without answers", "event: done\ndata: {\"text\":\"x\"}\n", {undecodable}},
            {"done with a non-object answer",
             "event: done\ndata: {\"answers\":[{\"text\":\"x\"},2]}\n", {undecodable}},
            // Which detail text an error carries is the error table's; here only that it is used.
            {"error with detail text",
             "event: token\n" + tokenA + "event: error\ndata: {\"detail\":\"kuota habis\"}\n",
             {token("a"), serviceError("kuota habis")}},
            {"error with empty object", "event: error\ndata: {}\n", {modelFailed}},
            {"only tokens, then the end", "event: token\n" + tokenA, {token("a"), broken}},
            {"empty body", "", {broken}},
            {"last line without line ending", doneX.chopped(1), onlyX}};
        // clang-format on
        for (const auto& [name, stream, expected] : rows)
            QTest::newRow(name) << stream << expected;
    }
    void lines() {
        QFETCH(QByteArray, stream);
        QFETCH(Events, expected);
        QCOMPARE(parse({stream}), expected);
    }
    void endlessLineFailsBeforeItEnds() {
        AnswerEventParser parser;
        QVERIFY(parser.feed("event: token\n").isEmpty());
        const QByteArray piece(64 * 1024, 'z');
        Events events;
        qsizetype fed = 0;
        while (events.isEmpty() && fed <= 4 * AnswerEventParser::maxLineLength) {
            events = parser.feed(piece);
            fed += piece.size();
        }
        // The failure comes with the piece that crosses the limit, without waiting for a line end.
        QCOMPARE(events, Events{broken});
        QCOMPARE(fed, AnswerEventParser::maxLineLength + piece.size());
        QVERIFY(parser.finish().isEmpty());
    }
};

QTEST_GUILESS_MAIN(AnswerHTTPTest)
#include "tst_answerhttp.moc"
