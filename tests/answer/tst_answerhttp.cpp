#include "AnswerStack.h"
#include "TestHttpServer.h"
#include "answer/AISettings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <httplib.h>
#include <mutex>

using namespace notchora;

Q_DECLARE_METATYPE(AnswerAPIError::Kind)
Q_DECLARE_METATYPE(AnswerAPIError)

class AnswerHTTPTest : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void detailMessage_data();
    void detailMessage();
    void mapError_data();
    void mapError();
    void camelCase_data();
    void camelCase();
    void webBase_data();
    void webBase();
    void postSendsJson_data();
    void postSendsJson();
    void postDecodesSnakeCase();
    void errorReplies_data();
    void errorReplies();
    void brokenConnections_data();
    void brokenConnections();
    void destroyingTheOwnerCancels();

private:
    AnswerHTTPResult postAndWait(const std::optional<QString>& bearer,
                                 const QJsonObject& json = {{"a", 1}});
    void serve(int status, std::string body, std::string retryAfter = {});

    std::unique_ptr<test::AnswerStack> m_stack;
    std::unique_ptr<test::TestHttpServer> m_server;
    std::mutex m_mutex;
    int m_status = 200;
    std::string m_body;
    std::string m_retryAfter;
    httplib::Request m_lastRequest;
};

void AnswerHTTPTest::init() {
    m_stack = std::make_unique<test::AnswerStack>();
    m_server = std::make_unique<test::TestHttpServer>();
    m_server->server().Post(".*",
                            [this](const httplib::Request& request, httplib::Response& response) {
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

void AnswerHTTPTest::cleanup() {
    m_server.reset();
    m_stack.reset();
}

void AnswerHTTPTest::serve(int status, std::string body, std::string retryAfter) {
    std::lock_guard lock(m_mutex);
    m_status = status;
    m_body = std::move(body);
    m_retryAfter = std::move(retryAfter);
}

AnswerHTTPResult AnswerHTTPTest::postAndWait(const std::optional<QString>& bearer,
                                             const QJsonObject& json) {
    QObject owner;
    AnswerHTTPCall* call = m_stack->http.post("v1/answer", json, bearer, &owner);
    QSignalSpy finished(call, &AnswerHTTPCall::finished);
    if (!finished.wait(10000))
        qWarning("post did not finish");
    return call->result();
}

void AnswerHTTPTest::detailMessage_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected"); // null: nothing
    QTest::newRow("detail string")
        << QByteArray(R"({"detail":"Kunci salah","error":"x"})") << "Kunci salah";
    QTest::newRow("detail object description")
        << QByteArray(R"({"detail":{"error_description":"desc","error":"e"}})") << "desc";
    QTest::newRow("detail object error") << QByteArray(R"({"detail":{"error":"e"}})") << "e";
    QTest::newRow("detail object without either ignores top level")
        << QByteArray(R"({"detail":{"code":1},"message":"m"})") << QString();
    QTest::newRow("detail array msgs")
        << QByteArray(R"({"detail":[{"msg":"satu"},{"loc":1},{"msg":"dua"}]})") << "satu; dua";
    QTest::newRow("detail array without msg")
        << QByteArray(R"({"detail":[{"loc":1}]})") << QString();
    QTest::newRow("detail number falls to error")
        << QByteArray(R"({"detail":3,"error":"err"})") << "err";
    QTest::newRow("top-level message") << QByteArray(R"({"message":"pesan"})") << "pesan";
    QTest::newRow("error before message") << QByteArray(R"({"error":"a","message":"b"})") << "a";
    QTest::newRow("error not a string") << QByteArray(R"({"error":{},"message":"b"})") << "b";
    QTest::newRow("blank error falls to message")
        << QByteArray(R"({"error":"","message":"b"})") << "b";
    QTest::newRow("blank detail falls to error")
        << QByteArray(R"({"detail":" \n","error":"e"})") << "e";
    QTest::newRow("only blank texts") << QByteArray(R"({"error":" ","message":""})") << QString();
    QTest::newRow("blank msgs") << QByteArray(R"({"detail":[{"msg":""}]})") << QString();
    QTest::newRow("array body") << QByteArray(R"(["x"])") << QString();
    QTest::newRow("html") << QByteArray("<html>500</html>") << QString();
    QTest::newRow("empty") << QByteArray() << QString();
}

void AnswerHTTPTest::detailMessage() {
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);
    const auto detail = AnswerHTTP::detailMessage(body);
    QCOMPARE(detail.has_value(), !expected.isNull());
    if (detail)
        QCOMPARE(*detail, expected);
}

void AnswerHTTPTest::mapError_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("retryAfter"); // null: no header
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("seconds"); // -1: none
    const QByteArray none;
    const QByteArray detail = R"({"detail":"Teks server"})";
    QTest::newRow("400 detail") << 400 << detail << QString() << "Teks server" << -1;
    QTest::newRow("400 plain") << 400 << none << QString()
                               << "Permintaan ditolak (400). Periksa konfigurasi app." << -1;
    QTest::newRow("401 ignores detail")
        << 401 << detail << QString()
        << "Sesi berakhir. Masuk lagi lewat Pengaturan → AI Assistant." << -1;
    QTest::newRow("422 msgs") << 422 << QByteArray(R"({"detail":[{"msg":"a"},{"msg":"b"}]})")
                              << QString() << "Data ditolak server: a; b." << -1;
    QTest::newRow("422 empty") << 422 << none << QString() << "Data ditolak server: validasi gagal."
                               << -1;
    QTest::newRow("429 seconds") << 429 << none << "30"
                                 << "Terlalu banyak permintaan. Coba lagi dalam 30 detik." << 30;
    QTest::newRow("429 plus sign") << 429 << none << "+5"
                                   << "Terlalu banyak permintaan. Coba lagi dalam 5 detik." << 5;
    QTest::newRow("429 no header") << 429 << detail << QString()
                                   << "Terlalu banyak permintaan. Coba lagi sebentar lagi." << -1;
    QTest::newRow("429 date") << 429 << none << "Wed, 21 Oct 2026 07:28:00 GMT"
                              << "Terlalu banyak permintaan. Coba lagi sebentar lagi." << -1;
    QTest::newRow("429 empty header")
        << 429 << none << ""
        << "Terlalu banyak permintaan. Coba lagi sebentar lagi." << -1;
    QTest::newRow("429 fraction") << 429 << none << "1.5"
                                  << "Terlalu banyak permintaan. Coba lagi sebentar lagi." << -1;
    QTest::newRow("502") << 502 << detail << QString()
                         << "Layanan AI sedang tidak tersedia. Coba lagi beberapa saat." << -1;
    QTest::newRow("503") << 503 << detail << "60"
                         << "Fitur jawaban AI sedang dimatikan oleh administrator." << 60;
    QTest::newRow("500 html") << 500 << QByteArray("<html>oops</html>") << QString()
                              << "Server mengembalikan HTTP 500." << -1;
    QTest::newRow("404 message") << 404 << QByteArray(R"({"message":"Tidak ada"})") << QString()
                                 << "Tidak ada" << -1;
    QTest::newRow("status 0") << 0 << none << QString() << "Server mengembalikan HTTP 0." << -1;
    QTest::newRow("500 blank error") << 500 << QByteArray(R"({"error":"","mxessage":"y"})")
                                     << QString() << "Server mengembalikan HTTP 500." << -1;
}

void AnswerHTTPTest::mapError() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, retryAfter);
    QFETCH(QString, message);
    QFETCH(int, seconds);
    const AnswerAPIError error = AnswerHTTP::mapError(
        status, body, retryAfter.isNull() ? std::nullopt : std::optional(retryAfter));
    QCOMPARE(error.status, status);
    QCOMPARE(error.message, message);
    QCOMPARE(error.retryAfter, seconds < 0 ? std::nullopt : std::optional(seconds));
    QCOMPARE(error.needsSignIn, status == 401);
}

void AnswerHTTPTest::camelCase_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    const std::pair<const char*, const char*> rows[] = {{"access_token", "accessToken"},
                                                        {"expires_in", "expiresIn"},
                                                        {"text", "text"},
                                                        {"_refresh_token_", "_refreshToken_"},
                                                        {"a__b", "aB"},
                                                        {"URL_value", "urlValue"},
                                                        {"hadImages", "hadImages"},
                                                        {"__", "__"}};
    for (const auto& [key, expected] : rows)
        QTest::addRow("%s", key) << QString(key) << QString(expected);
}

void AnswerHTTPTest::camelCase() {
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(AnswerHTTP::camelCaseKey(key), expected);
}

void AnswerHTTPTest::webBase_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    const QString production = AISettings::productionBaseURL;
    QTest::newRow("http") << "http://127.0.0.1:9000"
                          << "http://127.0.0.1:9000";
    QTest::newRow("with path") << "https://x.example/base/"
                               << "https://x.example/base/";
    QTest::newRow("not a URL") << "bukan url" << production;
    // Addresses that parse but reach no web service are refused, not sent to production.
    QTest::newRow("no scheme") << "answer.example.com" << QString();
    QTest::newRow("other scheme") << "ftp://answer.example.com" << QString();
    QTest::newRow("no host") << "http:///v1" << QString();
    QTest::newRow("other scheme, with keys")
        << "ftp://me:s3cret-key@answer.example.com/v1?api_key=s3cret-query#s3cret-frag"
        << QString();
}

void AnswerHTTPTest::webBase() {
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    m_stack->defaults.setString("ai.baseURL", stored);
    QCOMPARE(m_stack->http.webBase(), QUrl(expected));
    QCOMPARE(AISettings::baseURLProblem(stored).isEmpty(), !expected.isEmpty());
    if (expected.isEmpty()) {
        // Every call ends with the reason, and nothing is sent anywhere. What is logged names
        // the address without any key it carries.
        static QStringList logged;
        logged.clear();
        const auto previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext&, const QString& text) { logged << text; });
        const AnswerHTTPResult result = postAndWait(QString("tok"), {});
        qInstallMessageHandler(previous);
        QVERIFY(!logged.isEmpty());
        QVERIFY2(!logged.join('\n').contains("s3cret"), qPrintable(logged.join('\n')));
        QVERIFY(result.error.has_value());
        QCOMPARE(result.error->message, AISettings::baseURLProblem(stored));
    }
    QCOMPARE(AnswerHTTP::appendingPath(m_stack->http.webBase(), "api").path().count("//"), 0);
}

void AnswerHTTPTest::postSendsJson_data() {
    QTest::addColumn<QString>("bearer"); // null: signed out
    QTest::newRow("with a token") << "tok-123";
    QTest::newRow("without a token") << QString();
}

void AnswerHTTPTest::postSendsJson() {
    QFETCH(QString, bearer);
    const AnswerHTTPResult result =
        postAndWait(bearer.isNull() ? std::nullopt : std::optional(bearer), {{"grant_type", "x"}});
    QVERIFY(result.ok());
    std::lock_guard lock(m_mutex);
    QCOMPARE(QString::fromStdString(m_lastRequest.path), "/svc/api/v1/answer");
    QCOMPARE(m_lastRequest.has_header("Authorization"), !bearer.isNull());
    if (!bearer.isNull())
        QCOMPARE(QString::fromStdString(m_lastRequest.get_header_value("Authorization")),
                 "Bearer " + bearer);
    QCOMPARE(QString::fromStdString(m_lastRequest.get_header_value("Content-Type")),
             "application/json");
    QCOMPARE(QByteArray::fromStdString(m_lastRequest.body), R"({"grant_type":"x"})");
    QCOMPARE(m_stack->http.request("oauth/token", std::nullopt).transferTimeout(), 120000);
}

void AnswerHTTPTest::postDecodesSnakeCase() {
    serve(200, R"({"access_token":"a","refresh_token":"r","expires_in":60,)"
               R"("answers":[{"explanation_text":"e"}]})");
    const AnswerHTTPResult result = postAndWait(std::nullopt);
    QVERIFY(result.ok());
    QCOMPARE(result.status, 200);
    const QJsonObject json = result.json.toObject();
    QCOMPARE(json.value("accessToken").toString(), "a");
    QCOMPARE(json.value("expiresIn").toInt(), 60);
    QVERIFY(!json.contains("access_token"));
    QCOMPARE(json.value("answers").toArray().first().toObject().value("explanationText"), "e");
}

// The messages themselves are the table's (mapError); here the status, body and header
// must reach it, and a success that is not JSON is a decoding error.
void AnswerHTTPTest::errorReplies_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<AnswerAPIError>("error");
    const QByteArray detail = R"({"detail":"x"})";
    QTest::newRow("429") << 429 << detail << AnswerHTTP::mapError(429, detail, QString("10"));
    QTest::newRow("200, not JSON")
        << 200 << QByteArray("<html>ok</html>") << AnswerHTTP::decodingError(200);
}

void AnswerHTTPTest::errorReplies() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(AnswerAPIError, error);
    serve(status, body.toStdString(), "10");
    const AnswerHTTPResult result = postAndWait(QString("t"));
    QVERIFY(result.error);
    QCOMPARE(*result.error, error);
}

void AnswerHTTPTest::brokenConnections_data() {
    QTest::addColumn<bool>("listening");
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<bool>("hangUp");
    QTest::addColumn<AnswerAPIError::Kind>("kind");
    QTest::addColumn<QString>("message");
    const auto service = AnswerAPIError::Kind::Service;
    const auto transport = AnswerAPIError::Kind::Transport;
    const QString notHttp = "Server mengembalikan HTTP 0.";
    QTest::newRow("garbage, then hang up")
        << true << QByteArray("SSH-2.0-OpenSSH_9.2\r\nxx\r\n\r\n") << true << service << notHttp;
    QTest::newRow("garbage, stays open")
        << true << QByteArray("220 smtp.example ESMTP\r\n") << false << service << notHttp;
    QTest::newRow("hang up without a word") << true << QByteArray() << true << service << notHttp;
    QTest::newRow("body cut short")
        << true
        << QByteArray("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n"
                      "Content-Length: 100\r\n\r\n{\"access_token\":")
        << true << transport << "Koneksi jaringan terputus.";
    QTest::newRow("closed port") << false << QByteArray() << false << transport
                                 << "Tidak dapat terhubung ke server.";
}

void AnswerHTTPTest::brokenConnections() {
    QFETCH(bool, listening);
    QFETCH(QByteArray, answer);
    QFETCH(bool, hangUp);
    QFETCH(AnswerAPIError::Kind, kind);
    QFETCH(QString, message);
    // Something that does not speak HTTP properly, or nothing at all.
    QTcpServer raw;
    QVERIFY(raw.listen(QHostAddress::LocalHost));
    const quint16 port = raw.serverPort();
    if (!listening)
        raw.close();
    connect(&raw, &QTcpServer::newConnection, this, [&] {
        QTcpSocket* socket = raw.nextPendingConnection();
        connect(socket, &QTcpSocket::readyRead, socket, [=] {
            socket->readAll();
            socket->write(answer);
            if (hangUp)
                socket->disconnectFromHost();
        });
    });
    m_stack->setBase(QUrl(QString("http://127.0.0.1:%1").arg(port)));
    const AnswerHTTPResult result = postAndWait(std::nullopt);
    QVERIFY(result.error);
    QCOMPARE(result.error->kind, kind);
    QCOMPARE(result.error->status, 0);
    QCOMPARE(result.error->message, message);
    QVERIFY(!result.error->needsSignIn);
}

void AnswerHTTPTest::destroyingTheOwnerCancels() {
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

QTEST_GUILESS_MAIN(AnswerHTTPTest)
#include "tst_answerhttp.moc"
