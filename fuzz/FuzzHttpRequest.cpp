// What pelmora-server does with the bytes of one connection, without the socket: the bounded parser, the answer of
// the page the request names (or the refusal), the answer's bytes and the log line. The same bytes fed at once and
// in pieces must give the same requests.
#include "FuzzCheck.h"
#include "HttpConnection.h"
#include "HttpRequestParser.h"
#include "PelmoraServer.h"
#include "app/FormFields.h"
#include "app/ServerSettings.h"

#include <QUrl>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

namespace {

struct Seen
{
    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    bool operator==(const Seen& o) const
    {
        return method == o.method && target == o.target && headers == o.headers && body == o.body;
    }
};

const PelmoraServer& server()
{
    static ServerSettings settings;
    static PelmoraServer instance(settings);
    static const bool pages = [] {
        instance.addPage(QStringLiteral("/form.asp"),
                         [](const HttpRequest& r) { return ServerReply::text(r.body + r.query, 201); },
                         {QByteArrayLiteral("POST")});
        // A page echoing a header into its answer's headers: unsafe bytes must not split the answer.
        instance.addPage(QStringLiteral("/echo"), [](const HttpRequest& r) {
            ServerReply reply = ServerReply::text("echo");
            reply.headers.append({"X-Echo", r.header("X-Echo")});
            return reply;
        });
        return true;
    }();
    Q_UNUSED(pages);
    return instance;
}

// The portal reads its forms from bodies and queries: whatever it reads, posting those fields again reads the same.
void readForm(const QByteArray& encoded)
{
    FormFields form;
    if (!FormFields::parse(encoded, &form))
        return;
    QList<QPair<QString, QString>> pairs;
    for (const QByteArray& item : encoded.split('&')) {
        FormFields one;
        if (FormFields::parse(item, &one)) {
            const QString name = QUrl::fromPercentEncoding(QByteArray(item.split('=').first()).replace('+', ' '));
            if (one.contains(name))
                pairs.append({name, one.value(name)});
        }
    }
    FormFields again;
    FUZZ_CHECK(FormFields::parse(FormFields::encode(pairs), &again));
    for (const auto& pair : pairs)
        FUZZ_CHECK(again.value(pair.first) == form.value(pair.first));
}

// Answers a complete request as a connection does and checks the answer's framing.
void answer(const HttpRequest& request)
{
    readForm(request.body);
    readForm(request.query);
    const ServerReply reply = server().dispatch(request);
    const QByteArray bytes = HttpConnection::answerBytes(request, reply, request.keepAlive());
    const qsizetype headerEnd = bytes.indexOf("\r\n\r\n");
    FUZZ_CHECK(headerEnd > 0);
    const QByteArray head = bytes.left(headerEnd);
    // Every header line ends with CRLF and holds no other line break.
    for (const QByteArray& line : head.split('\n'))
        FUZZ_CHECK(!line.left(line.size() - 1).contains('\r'));
    if (request.method != "HEAD")
        FUZZ_CHECK(bytes.size() - headerEnd - 4 == reply.body.size());
    PelmoraServer::logLine(request, reply.status);
}

// Feeds the bytes in pieces of the given sizes (the last piece takes the rest) and answers what completes.
std::vector<Seen> run(const QByteArray& bytes, const std::vector<int>& pieces, const HttpRequestParser::Limits& limits,
                      bool* failed)
{
    HttpRequestParser parser(limits);
    std::vector<Seen> seen;
    qsizetype pos = 0;
    size_t next = 0;
    *failed = false;
    while (pos < bytes.size() || parser.state() == HttpRequestParser::State::Complete) {
        HttpRequestParser::State state = parser.state();
        if (state == HttpRequestParser::State::Incomplete) {
            const qsizetype take = next < pieces.size() ? std::max(1, pieces[next++]) : bytes.size() - pos;
            const qsizetype n = std::min(take, bytes.size() - pos);
            state = parser.feed(bytes.constData() + pos, n);
            pos += n;
            parser.takeContinueRequest();
            parser.started();
        }
        if (state == HttpRequestParser::State::Failed) {
            const int status = parser.errorStatus();
            FUZZ_CHECK(status == 400 || status == 411 || status == 413 || status == 414 || status == 431 ||
                       status == 505);
            HttpRequest refused = parser.request();
            answer(refused);
            *failed = true;
            break;
        }
        if (state == HttpRequestParser::State::Complete) {
            HttpRequest request = parser.takeRequest();
            FUZZ_CHECK(request.body.size() <= limits.maxBodyBytes);
            FUZZ_CHECK(request.headers.size() <= limits.maxHeaderCount);
            FUZZ_CHECK(request.target.size() <= limits.maxRequestLine);
            seen.push_back({request.method, request.target, request.headers, request.body});
            answer(request);
            if (!request.keepAlive())
                break;
            parser.feed(nullptr, 0);
        }
    }
    return seen;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    HttpRequestParser::Limits limits;
    // Small bounds now and then, so that inputs of a few hundred bytes reach them.
    if (in.ConsumeBool()) {
        limits.maxRequestLine = in.ConsumeIntegralInRange(1, 300);
        limits.maxHeaderBytes = in.ConsumeIntegralInRange(1, 600);
        limits.maxHeaderCount = in.ConsumeIntegralInRange(0, 8);
        limits.maxBodyBytes = in.ConsumeIntegralInRange(0, 200);
    }
    std::vector<int> pieces;
    const int count = in.ConsumeIntegralInRange(0, 8);
    for (int i = 0; i < count; ++i)
        pieces.push_back(in.ConsumeIntegralInRange(1, 64));
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray bytes(rest.data(), static_cast<qsizetype>(rest.size()));

    bool failedWhole = false;
    bool failedPieces = false;
    const std::vector<Seen> whole = run(bytes, {}, limits, &failedWhole);
    const std::vector<Seen> split = run(bytes, pieces, limits, &failedPieces);
    // A request completes the same way whatever the pieces; a refusal may come before the end of what was cut short.
    const size_t common = std::min(whole.size(), split.size());
    for (size_t i = 0; i < common; ++i)
        FUZZ_CHECK(whole[i] == split[i]);
    if (!failedWhole && !failedPieces)
        FUZZ_CHECK(whole.size() == split.size());
    return 0;
}
