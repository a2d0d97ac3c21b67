#include "AnswerStack.h"
#include "TableRows.h"
#include "TestHttpServer.h"
#include "answer/AISettings.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <httplib.h>
#include <mutex>

using namespace notchora;
using test::addRows;

namespace {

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
        for (const QString& bearer : {QString("tok-123"), QString()}) { // null: signed out
            const AnswerHTTPResult result = postAndWait(
                bearer.isNull() ? std::nullopt : std::optional(bearer), {{"grant_type", "x"}});
            QVERIFY(result.ok());
            std::lock_guard lock(m_mutex);
            QCOMPARE(QString::fromStdString(m_lastRequest.path), "/svc/api/v1/answer");
            QCOMPARE(QString::fromStdString(m_lastRequest.get_header_value("Authorization")),
                     bearer.isNull() ? QString() : "Bearer " + bearer);
            QCOMPARE(QString::fromStdString(m_lastRequest.get_header_value("Content-Type")),
                     "application/json");
            QCOMPARE(QByteArray::fromStdString(m_lastRequest.body), R"({"grant_type":"x"})");
        }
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
};

QTEST_GUILESS_MAIN(AnswerHTTPTest)
#include "tst_answerhttp.moc"
