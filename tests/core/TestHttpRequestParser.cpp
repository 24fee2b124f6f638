/*
 * Tests an incremental HTTP/1.x request parser that accepts bytes in any split and reports
 * Incomplete, Complete or Failed with an HTTP error status. The table test feeds every row both
 * whole and one byte at a time under the small() limits, then checks the state, the error status
 * and whatever request fields were parsed. Other slots cover an unending request line under
 * default limits, pipelined requests taken in order with takeRequest, keep-alive rules by version
 * and Connection header, and Expect: 100-continue through takeContinueRequest.
 */
#include "HttpRequestParser.h"
#include "TestEnv.h"

#include <QApplication>
#include <QtTest>

namespace {

// Tight limits let each bound be passed with short inputs: a 64-byte request line, 256 header
// bytes, 5 headers and a 16-byte body.
HttpRequestParser::Limits small()
{
    HttpRequestParser::Limits l;
    l.maxRequestLine = 64;
    l.maxHeaderBytes = 256;
    l.maxHeaderCount = 5;
    l.maxBodyBytes = 16;
    return l;
}

} // namespace

class TestHttpRequestParser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each input is fed whole and byte by byte: the outcome must not depend on how the bytes arrive.
    void parses_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("status"); // 0: a complete request; -1: still incomplete; else the failure's status
        QTest::addColumn<QByteArray>("method");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QByteArray>("body");

        const QByteArray host = "Host: h\r\n";
        QTest::newRow("get") << "GET /setup/server.asp HTTP/1.1\r\n" + host + "\r\n"
                             << 0 << QByteArray("GET") << QByteArray("/setup/server.asp") << QByteArray()
                             << QByteArray();
        QTest::newRow("query") << "GET /a/b?t=1&x=%20 HTTP/1.1\r\n" + host + "\r\n"
                               << 0 << QByteArray("GET") << QByteArray("/a/b") << QByteArray("t=1&x=%20")
                               << QByteArray();
        // An absolute-form target keeps only its path and query; scheme, host and port are
        // dropped, and the next row shows a target with no path gives /.
        QTest::newRow("absolute form") << "GET http://h:8080/setup/server.asp?q HTTP/1.1\r\n" + host + "\r\n"
                                       << 0 << QByteArray("GET") << QByteArray("/setup/server.asp") << QByteArray("q")
                                       << QByteArray();
        QTest::newRow("absolute form without path")
            << "HEAD https://h HTTP/1.1\r\n" + host + "\r\n"
            << 0 << QByteArray("HEAD") << QByteArray("/") << QByteArray() << QByteArray();
        // Bare LF line ends are accepted as well as CR LF.
        QTest::newRow("bare line feeds") << QByteArray("GET / HTTP/1.1\nHost: h\n\n") << 0 << QByteArray("GET")
                                         << QByteArray("/") << QByteArray() << QByteArray();
        // Empty lines before the request line are skipped.
        QTest::newRow("blank lines first") << "\r\n\r\nGET / HTTP/1.1\r\n" + host + "\r\n"
                                           << 0 << QByteArray("GET") << QByteArray("/") << QByteArray() << QByteArray();
        // Host is required only for HTTP/1.1; a 1.0 request without it completes.
        QTest::newRow("HTTP/1.0 without Host") << QByteArray("GET / HTTP/1.0\r\n\r\n") << 0 << QByteArray("GET")
                                               << QByteArray("/") << QByteArray() << QByteArray();
        QTest::newRow("body") << "POST /in HTTP/1.1\r\n" + host + "Content-Length: 3\r\n\r\nabc" << 0
                              << QByteArray("POST") << QByteArray("/in") << QByteArray() << QByteArray("abc");
        // A comma list of equal lengths and a repeated field with the same value count as one
        // length of 2.
        QTest::newRow("repeated equal lengths")
            << "POST /in HTTP/1.1\r\n" + host + "Content-Length: 2, 2\r\nContent-Length: 2\r\n\r\nab" << 0
            << QByteArray("POST") << QByteArray("/in") << QByteArray() << QByteArray("ab");
        // Two of five body bytes have arrived, so the parser waits; for -1 rows only the state is
        // checked.
        QTest::newRow("body still coming") << "POST /in HTTP/1.1\r\n" + host + "Content-Length: 5\r\n\r\nab" << -1
                                           << QByteArray("POST") << QByteArray("/in") << QByteArray() << QByteArray();
        QTest::newRow("request line unfinished")
            << QByteArray("GET /abc HTT") << -1 << QByteArray() << QByteArray() << QByteArray() << QByteArray();

        // Failing rows never have query or body compared, so those columns stay empty; method and
        // path give what the parser had taken when it stopped.
        const auto fails = [](const char* name, const QByteArray& input, int status, const QByteArray& method = {},
                              const QByteArray& path = {}) {
            QTest::newRow(name) << input << status << method << path << QByteArray() << QByteArray();
        };
        // An 80-byte path passes the 64-byte line bound; parses() only checks that the path held
        // is a prefix longer than one byte.
        fails("request line too long", "GET /" + QByteArray(80, 'a') + " HTTP/1.1\r\n" + host + "\r\n", 414, "GET",
              "/" + QByteArray(80, 'a'));
        // The bound is applied before the line ends, so the request fails without waiting for CR
        // LF.
        fails("request line too long, no end yet", "GET /" + QByteArray(200, 'a'), 414, "GET",
              "/" + QByteArray(200, 'a'));
        // Blank lines before a request are not skipped without limit: 200 of them fail with 400.
        fails("endless blank lines", QByteArray(200, '\n'), 400);
        // A 300-byte header value passes the 256-byte header bound, giving 431.
        fails("headers too large", "GET / HTTP/1.1\r\n" + host + "X-A: " + QByteArray(300, 'x') + "\r\n\r\n", 431,
              "GET", "/");
        fails("headers too large, no end yet", "GET / HTTP/1.1\r\nX-A: " + QByteArray(300, 'x'), 431, "GET", "/");
        // Host plus five more fields makes six headers against a limit of five.
        fails("too many headers", "GET / HTTP/1.1\r\n" + host + QByteArray("A: 1\r\n").repeated(5) + "\r\n", 431, "GET",
              "/");
        // 17 is one past maxBodyBytes 16, refused from the header alone before any body byte
        // arrives.
        fails("body too large", "POST / HTTP/1.1\r\n" + host + "Content-Length: 17\r\n\r\n", 413, "POST", "/");
        // A length too large for any integer is reported as too large (413) rather than as not a
        // number.
        fails("length beyond any number",
              "POST / HTTP/1.1\r\n" + host + "Content-Length: 99999999999999999999999\r\n\r\n", 413, "POST", "/");
        fails("conflicting lengths", "POST / HTTP/1.1\r\n" + host + "Content-Length: 1\r\nContent-Length: 2\r\n\r\n",
              400, "POST", "/");
        // A sign is not allowed in a length, so -1 fails with 400 instead of meaning a size.
        fails("length not a number", "POST / HTTP/1.1\r\n" + host + "Content-Length: -1\r\n\r\n", 400, "POST", "/");
        // A transfer coding is refused with 411, so bodies are only ever framed by Content-Length.
        fails("transfer coding", "POST / HTTP/1.1\r\n" + host + "Transfer-Encoding: chunked\r\n\r\n", 411, "POST", "/");
        fails("HTTP/1.1 without Host", "GET / HTTP/1.1\r\n\r\n", 400, "GET", "/");
        fails("two Host fields", "GET / HTTP/1.1\r\n" + host + host + "\r\n", 400, "GET", "/");
        fails("HTTP/2", "GET / HTTP/2.0\r\n" + host + "\r\n", 505, "GET", "/");
        fails("no version", "GET /\r\n\r\n", 400, "GET", "/");
        fails("version garbled", "GET / HTTP/1.x\r\n" + host + "\r\n", 400, "GET", "/");
        // The path ends at the first blank, so the parser holds /a when the extra word fails the
        // line.
        fails("blank inside the target", "GET /a b HTTP/1.1\r\n" + host + "\r\n", 400, "GET", "/a");
        // With two blanks the target is empty, so the expected path column is left empty.
        fails("two blanks", "GET  / HTTP/1.1\r\n" + host + "\r\n", 400, "GET");
        fails("relative target", "GET setup HTTP/1.1\r\n" + host + "\r\n", 400, "GET", "setup");
        // Binary bytes that do not start with a token method fail with 400 and leave method and
        // path empty.
        fails("not HTTP at all", QByteArray::fromHex("16030100a5010000a103"), 400);
        fails("method not a token", "G(T / HTTP/1.1\r\n" + host + "\r\n", 400);
        fails("control character in target", "GET /a\x01 HTTP/1.1\r\n" + host + "\r\n", 400, "GET", "/a\x01");
        // A continuation line starting with blanks, the obsolete folded form, is refused.
        fails("folded header", "GET / HTTP/1.1\r\n" + host + "X-A: 1\r\n  2\r\n\r\n", 400, "GET", "/");
        fails("blank before colon", "GET / HTTP/1.1\r\n" + host + "X-A : 1\r\n\r\n", 400, "GET", "/");
        fails("header without colon", "GET / HTTP/1.1\r\n" + host + "X-A\r\n\r\n", 400, "GET", "/");
        fails("control character in value", "GET / HTTP/1.1\r\n" + host + "X-A: a\x7f\r\n\r\n", 400, "GET", "/");
    }
    void parses()
    {
        QFETCH(QByteArray, input);
        QFETCH(int, status);
        QFETCH(QByteArray, method);
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QFETCH(QByteArray, body);
        // Maps the table's status column onto the state the parser must end in.
        const auto expected = status == 0    ? HttpRequestParser::State::Complete
                              : status == -1 ? HttpRequestParser::State::Incomplete
                                             : HttpRequestParser::State::Failed;
        // Each pass builds a fresh parser so the two ways of feeding cannot share state.
        for (const bool byteByByte : {false, true}) {
            HttpRequestParser parser(small());
            HttpRequestParser::State state = HttpRequestParser::State::Incomplete;
            if (byteByByte) {
                // Feeding stops at the first state other than Incomplete, so in the byte-by-byte
                // pass no bytes are fed after a request completes or fails.
                for (qsizetype i = 0; i < input.size() && state == HttpRequestParser::State::Incomplete; ++i)
                    state = parser.feed(input.constData() + i, 1);
            } else {
                state = parser.feed(input);
            }
            QCOMPARE(state, expected);
            if (status > 0)
                QCOMPARE(parser.errorStatus(), status);
            // Incomplete rows are checked on state alone; their fields are not compared.
            if (status == -1)
                continue;
            const HttpRequest& r = parser.request();
            QCOMPARE(r.method, method);
            if (status == 414) // as much of the path as had arrived when the bound was passed
                QVERIFY2(r.path.size() > 1 && path.startsWith(r.path), r.path.constData());
            else
                QCOMPARE(r.path, path);
            // Query and body are compared only for complete requests.
            if (status == 0) {
                QCOMPARE(r.query, query);
                QCOMPARE(r.body, body);
            }
        }
    }

    // A peer that never ends its line is refused once the bound is passed, whatever it sends after.
    void endlessLineStaysBounded()
    {
        // Default limits here; the path kept is checked below to be at most 1024 bytes after more
        // than 6 MiB of input.
        HttpRequestParser parser; // default bounds
        const QByteArray chunk(65536, 'a');
        QCOMPARE(parser.feed("GET /"), HttpRequestParser::State::Incomplete);
        // The first 64 KiB chunk already passes the default request-line bound.
        QCOMPARE(parser.feed(chunk), HttpRequestParser::State::Failed);
        QCOMPARE(parser.errorStatus(), 414);
        // Once failed, every later feed stays Failed, and the stored path does not grow with the
        // extra chunks.
        for (int i = 0; i < 100; ++i)
            QCOMPARE(parser.feed(chunk), HttpRequestParser::State::Failed);
        QVERIFY(parser.request().path.size() <= 1024);
    }

    // Requests sent back to back come out one after the other, bodies kept apart.
    void pipelinedRequests()
    {
        HttpRequestParser parser(small());
        // Two whole requests and the start of a third arrive in one buffer; the 4-byte body must
        // end exactly where the next request line starts.
        const QByteArray two = "POST /a HTTP/1.1\r\nHost: h\r\nContent-Length: 4\r\n\r\n1234"
                               "GET /b?x HTTP/1.0\r\nConnection: keep-alive\r\n\r\nGET /c";
        // One feed yields only the first request; the rest stays buffered in the parser.
        QCOMPARE(parser.feed(two), HttpRequestParser::State::Complete);
        const HttpRequest first = parser.takeRequest();
        QCOMPARE(first.path, QByteArray("/a"));
        QCOMPARE(first.body, QByteArray("1234"));
        // HTTP/1.1 is kept alive by default.
        QVERIFY(first.keepAlive());
        QVERIFY(parser.started()); // the next request's bytes are here
        // Feeding no bytes parses what is already buffered, giving the second request without new
        // input.
        QCOMPARE(parser.feed(nullptr, 0), HttpRequestParser::State::Complete);
        const HttpRequest second = parser.takeRequest();
        QCOMPARE(second.path, QByteArray("/b"));
        QCOMPARE(second.minorVersion, 0);
        // An HTTP/1.0 request asking for keep-alive stays open.
        QVERIFY(second.keepAlive());
        // Only the unfinished line GET /c is left, so feeding nothing reports Incomplete while
        // started() shows bytes are held.
        QCOMPARE(parser.feed(nullptr, 0), HttpRequestParser::State::Incomplete);
        QVERIFY(parser.started());
        QCOMPARE(parser.feed(" HTTP/1.1\r\nHost: h\r\n\r\n"), HttpRequestParser::State::Complete);
        QCOMPARE(parser.takeRequest().path, QByteArray("/c"));
        // After the last request is taken nothing is buffered, so started() turns false.
        QVERIFY(!parser.started());
    }

    void keepAlive_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<bool>("keepAlive");
        QTest::newRow("1.1") << QByteArray("GET / HTTP/1.1\r\nHost: h\r\n\r\n") << true;
        // Connection values match without regard to case and as one member of a list.
        QTest::newRow("1.1 close") << QByteArray("GET / HTTP/1.1\r\nHost: h\r\nConnection: Close\r\n\r\n") << false;
        QTest::newRow("1.1 close in a list")
            << QByteArray("GET / HTTP/1.1\r\nHost: h\r\nConnection: upgrade, close\r\n\r\n") << false;
        // HTTP/1.0 closes unless keep-alive is asked for.
        QTest::newRow("1.0") << QByteArray("GET / HTTP/1.0\r\n\r\n") << false;
        QTest::newRow("1.0 keep-alive") << QByteArray("GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n") << true;
    }
    void keepAlive()
    {
        QFETCH(QByteArray, input);
        QFETCH(bool, keepAlive);
        HttpRequestParser parser;
        QCOMPARE(parser.feed(input), HttpRequestParser::State::Complete);
        QCOMPARE(parser.takeRequest().keepAlive(), keepAlive);
    }

    void expectContinue()
    {
        HttpRequestParser parser(small());
        // The headers carry Expect: 100-continue and no body has come, so the request is
        // Incomplete and a continue response is due.
        QCOMPARE(parser.feed("POST /a HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n"),
                 HttpRequestParser::State::Incomplete);
        // takeContinueRequest reports the pending continue once and clears it.
        QVERIFY(parser.takeContinueRequest());
        QVERIFY(!parser.takeContinueRequest());
        QCOMPARE(parser.feed("ok"), HttpRequestParser::State::Complete);
        QCOMPARE(parser.takeRequest().body, QByteArray("ok"));

        // A body that is too large is refused before the peer sends it.
        QCOMPARE(parser.feed("POST /a HTTP/1.1\r\nHost: h\r\nExpect: 100-continue\r\nContent-Length: 99\r\n\r\n"),
                 HttpRequestParser::State::Failed);
        // The same parser is reused after takeRequest; the refused request leaves no continue
        // pending, so the peer is never told to send the oversized body.
        QVERIFY(!parser.takeContinueRequest());
        QCOMPARE(parser.errorStatus(), 413);
    }
};

PELMORA_TEST_MAIN(TestHttpRequestParser)
#include "TestHttpRequestParser.moc"
