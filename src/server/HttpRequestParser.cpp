/*
 * Parses HTTP/1.x requests incrementally from one connection's bytes. feed appends to a buffer,
 * and parse walks it line by line through the request line, the header lines and a Content-Length
 * body, moving m_pos past consumed bytes and m_scan past bytes already searched for a line end.
 * Each step either advances m_phase or calls fail, which fixes the state at Failed with a status
 * and drops the buffer. Once Complete, leftover bytes wait in the buffer until takeRequest resets
 * the per-request counters, and the next feed removes the consumed prefix and parses them.
 */
#include "HttpRequestParser.h"

#include <algorithm>
#include <cctype>

namespace {

// True for the characters allowed in a method or header name: letters, digits and the fifteen
// listed symbols; any other byte, one above ASCII included, is refused.
bool isTokenChar(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    switch (c) {
    case '!':
    case '#':
    case '$':
    case '%':
    case '&':
    case '\'':
    case '*':
    case '+':
    case '-':
    case '.':
    case '^':
    case '_':
    case '`':
    case '|':
    case '~':
        return true;
    default:
        return false;
    }
}

bool isToken(const QByteArray& text)
{
    // An empty name is not a token, so a request line starting with a space fails here.
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), isTokenChar);
}

// Visible ASCII only: a target carries everything else percent-encoded.
bool isVisible(const QByteArray& text)
{
    // Bytes above 0x7f fail either the lower or the upper bound, whether char is signed or not.
    return std::all_of(text.cbegin(), text.cend(), [](char c) { return c > 0x20 && c < 0x7f; });
}

// Field values may hold blanks, tabs and bytes above ASCII, no other control characters.
bool isFieldValue(const QByteArray& text)
{
    return std::none_of(text.cbegin(), text.cend(), [](char c) {
        // The cast to unsigned char keeps bytes above 0x7f (UTF-8 text, say) allowed; only C0
        // controls other than tab, and DEL, refuse the value.
        const auto u = static_cast<unsigned char>(c);
        return (u < 0x20 && u != '\t') || u == 0x7f;
    });
}

QByteArray trimBlanks(const QByteArray& text)
{
    // Strips spaces and tabs at both ends only; an all-blank input gives an empty result, e.g. "
    // \t" ends with begin == end == 2.
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && (text.at(begin) == ' ' || text.at(begin) == '\t'))
        ++begin;
    while (end > begin && (text.at(end - 1) == ' ' || text.at(end - 1) == '\t'))
        --end;
    return text.mid(begin, end - begin);
}

// How much of a cut-short request line is kept for the log.
constexpr qsizetype KeptOfLongLine = 1024;
// How many bytes of an unfinished request line are checked for a method: a peer speaking something other than
// HTTP (a TLS handshake, say) is refused at once instead of after the request timeout.
constexpr qsizetype MethodScan = 32;

} // namespace

HttpRequestParser::HttpRequestParser() = default;

HttpRequestParser::HttpRequestParser(const Limits& limits) : m_limits(limits) {}

bool HttpRequestParser::started() const
{
    // True once past the request line, after blank lines were counted, or while unconsumed bytes
    // wait; after takeRequest with nothing left over it is false again.
    return m_phase != Phase::RequestLine || m_blankBytes > 0 || m_buffer.size() > m_pos;
}

bool HttpRequestParser::takeContinueRequest()
{
    // The flag is reported only while the body is still awaited: if the whole body came in the
    // same feed the phase is already Done. It is cleared either way, so it reports true at most
    // once.
    const bool asked = m_continue && m_phase == Phase::Body;
    m_continue = false;
    return asked;
}

HttpRequestParser::State HttpRequestParser::feed(const char* data, qsizetype size)
{
    // A failed parser stays failed: its buffer was cleared and later bytes are dropped without
    // being stored.
    if (m_state == State::Failed)
        return m_state;
    // Drop what earlier requests used, so the buffer holds only the current request and what follows it.
    if (m_pos > 0) {
        m_buffer.remove(0, m_pos);
        // m_scan counts from the buffer's start, so it moves back by as much as m_pos.
        m_scan -= m_pos;
        m_pos = 0;
    }
    if (size > 0)
        m_buffer.append(data, size);
    // When Complete, new bytes are only stored; they are parsed once takeRequest has reset the
    // state and a later feed, even an empty one, runs parse.
    if (m_state == State::Incomplete)
        parse();
    return m_state;
}

HttpRequest HttpRequestParser::takeRequest()
{
    HttpRequest done = std::move(m_request);
    m_request = HttpRequest();
    // m_pos, m_scan and the buffer are left alone: bytes received after this request become the
    // start of the next one.
    m_state = State::Incomplete;
    m_phase = Phase::RequestLine;
    m_blankBytes = 0;
    m_headerBytes = 0;
    m_bodyLength = 0;
    m_continue = false;
    return done;
}

void HttpRequestParser::fail(int status)
{
    m_state = State::Failed;
    m_error = status;
    // Clearing frees the buffered bytes at once; m_request keeps whatever notePartialRequestLine
    // stored, for the log.
    m_buffer.clear();
    m_pos = 0;
    m_scan = 0;
}

void HttpRequestParser::parse()
{
    while (m_state == State::Incomplete) {
        if (m_phase == Phase::Body) {
            const qint64 missing = m_bodyLength - m_request.body.size();
            // take is the smaller of what the body still lacks and what is buffered, e.g. length
            // 100, 40 held and 80 buffered gives take 60, leaving 20 bytes for the next request.
            const qsizetype take = std::min<qint64>(missing, m_buffer.size() - m_pos);
            m_request.body.append(m_buffer.constData() + m_pos, take);
            m_pos += take;
            // Body bytes are never searched for a line end, so the scan point follows the consumed
            // position.
            m_scan = m_pos;
            if (m_request.body.size() < m_bodyLength)
                return;
            m_phase = Phase::Done;
            m_state = State::Complete;
            return;
        }

        // The search resumes at m_scan rather than m_pos, so bytes from earlier feeds without a
        // line end are not searched again.
        const qsizetype end = m_buffer.indexOf('\n', m_scan);
        if (end < 0) {
            // No whole line yet: remember how far was searched, then check the unfinished line
            // against the bounds so an oversized one fails before its end arrives.
            m_scan = m_buffer.size();
            const qsizetype partial = m_buffer.size() - m_pos;
            // One byte more for the carriage return that may end the line.
            if (m_phase == Phase::RequestLine && partial > m_limits.maxRequestLine + 1) {
                // With the default limit of 8192, 8193 buffered bytes may still be a full line
                // plus its carriage return, so only the 8194th byte fails it with 414.
                notePartialRequestLine(m_buffer.mid(m_pos, std::min(partial, KeptOfLongLine)));
                fail(414);
            } else if (m_phase == Phase::RequestLine && !methodCanStart()) {
                fail(400);
            } else if (m_phase == Phase::Headers && m_headerBytes + partial > m_limits.maxHeaderBytes) {
                fail(431);
            }
            return;
        }
        // used counts the line with its end (CRLF or a bare LF), which is what the blank and
        // header budgets are charged; the stored line drops the LF and then one trailing CR.
        const qsizetype used = end + 1 - m_pos;
        QByteArray line = m_buffer.mid(m_pos, end - m_pos);
        m_pos = end + 1;
        m_scan = m_pos;
        if (line.endsWith('\r'))
            line.chop(1);

        if (m_phase == Phase::RequestLine) {
            if (line.isEmpty()) {
                // Blank lines before a request are allowed, within the request line's bound.
                m_blankBytes += used;
                // Blank lines share the request line's bound, e.g. with 8192, 4096 CRLF pairs pass
                // and a 4097th (8194 bytes) fails with 400.
                if (m_blankBytes > m_limits.maxRequestLine)
                    fail(400);
                continue;
            }
            // Checked after the CR is stripped, so the bound applies to the line without its end,
            // as in the partial check above.
            if (line.size() > m_limits.maxRequestLine) {
                notePartialRequestLine(line.left(KeptOfLongLine));
                fail(414);
                return;
            }
            // parseRequestLine has already called fail when it returns false, so the loop stops
            // here.
            if (!parseRequestLine(line))
                return;
            m_phase = Phase::Headers;
            continue;
        }

        // Header lines, the closing blank line included, are charged with their line ends.
        m_headerBytes += used;
        if (m_headerBytes > m_limits.maxHeaderBytes) {
            fail(431);
            return;
        }
        if (line.isEmpty()) {
            // finishHeaders fails, completes the request or switches to Body; the loop then stops
            // or goes on to the body branch.
            finishHeaders();
            continue;
        }
        if (!parseHeaderLine(line))
            return;
    }
}

// Tells whether the unfinished line could still begin a request: at most MethodScan bytes from
// m_pos are looked at, and a space after token characters, or a run still too short to judge,
// passes.
bool HttpRequestParser::methodCanStart() const
{
    // Only the first bytes are looked at, so that a line arriving byte by byte is not scanned over and over.
    const qsizetype end = std::min(m_buffer.size(), m_pos + MethodScan);
    for (qsizetype i = m_pos; i < end; ++i) {
        const char c = m_buffer.at(i);
        if (c == ' ')
            return true;
        // A CR that is not the last buffered byte has no LF after it here, since the line is
        // unfinished, so it falls through and fails.
        if (c == '\r' && i + 1 == m_buffer.size())
            return true; // a blank line's end may follow
        if (!isTokenChar(c))
            return false;
    }
    // A run of 32 token bytes without a space, or fewer buffered bytes, still passes; the length
    // bound deals with the rest.
    return true;
}

// Keeps for the log a method of at most 32 bytes and, when a space follows it, the target up to
// the next space with any query cut off; nothing here is checked.
void HttpRequestParser::notePartialRequestLine(const QByteArray& line)
{
    const qsizetype space = line.indexOf(' ');
    if (space < 0) {
        m_request.method = line.left(32);
        return;
    }
    m_request.method = line.left(std::min<qsizetype>(space, 32));
    // E.g. "GET /a?b HTTP/1.1" leaves method "GET" and path "/a".
    QByteArray target = line.mid(space + 1);
    const qsizetype nextSpace = target.indexOf(' ');
    if (nextSpace >= 0)
        target.truncate(nextSpace);
    const qsizetype question = target.indexOf('?');
    m_request.path = question >= 0 ? target.left(question) : target;
}

bool HttpRequestParser::parseRequestLine(const QByteArray& line)
{
    // split always returns at least one part, so parts.at(0) exists; it keeps empty parts, so a
    // doubled space gives more than three parts and fails below.
    const QList<QByteArray> parts = line.split(' ');
    if (!isToken(parts.at(0))) {
        fail(400); // not even a method to log
        return false;
    }
    if (parts.size() != 3 || parts.at(1).isEmpty()) {
        notePartialRequestLine(line);
        fail(400);
        return false;
    }
    m_request.method = parts.at(0);
    const QByteArray& version = parts.at(2);
    // Only "HTTP/d.d" passes; a well-formed major other than 1 then gets 505 rather than 400, e.g.
    // "HTTP/2.0" is 505 while "HTTP/1.10" is 400.
    if (version.size() != 8 || !version.startsWith("HTTP/") || version.at(6) != '.' ||
        !std::isdigit(static_cast<unsigned char>(version.at(5))) ||
        !std::isdigit(static_cast<unsigned char>(version.at(7)))) {
        notePartialRequestLine(line);
        fail(400);
        return false;
    }
    if (version.at(5) != '1') {
        notePartialRequestLine(line);
        fail(505);
        return false;
    }
    // The minor digit later decides the Host rule and whether 100-continue is honoured; "HTTP/1.0"
    // gives 0.
    m_request.minorVersion = version.at(7) - '0';
    if (!parseTarget(parts.at(1))) {
        notePartialRequestLine(line);
        fail(400);
        return false;
    }
    return true;
}

// Accepts "*", the origin form starting with '/', and the absolute form with an http or https
// scheme; it drops any fragment and splits path from query, while target keeps the raw text.
bool HttpRequestParser::parseTarget(const QByteArray& target)
{
    if (!isVisible(target))
        return false;
    m_request.target = target;
    QByteArray rest = target;
    const qsizetype hash = rest.indexOf('#');
    if (hash >= 0)
        rest.truncate(hash);
    if (rest == "*") {
        m_request.path = rest;
        return true;
    }
    const QByteArray lower = rest.left(8).toLower();
    if (lower.startsWith("http://") || lower.startsWith("https://")) {
        // Absolute form: the path starts after the authority.
        const qsizetype authority = rest.indexOf("//") + 2;
        qsizetype pathStart = authority;
        while (pathStart < rest.size() && rest.at(pathStart) != '/' && rest.at(pathStart) != '?')
            ++pathStart;
        if (pathStart == authority)
            return false;
        rest = rest.mid(pathStart);
        if (!rest.startsWith('/'))
            rest.prepend('/');
    } else if (!rest.startsWith('/')) {
        return false;
    }
    // Only the first '?' splits, so the query may hold further question marks.
    const qsizetype question = rest.indexOf('?');
    if (question >= 0) {
        m_request.path = rest.left(question);
        m_request.query = rest.mid(question + 1);
    } else {
        m_request.path = rest;
    }
    return true;
}

bool HttpRequestParser::parseHeaderLine(const QByteArray& line)
{
    // A line starting with a blank would continue the previous field (obsolete folding): refused.
    const qsizetype colon = line.indexOf(':');
    // colon <= 0 rules out both a missing colon and an empty name; isToken also refuses a blank
    // before the colon, as in "Host : x".
    if (line.startsWith(' ') || line.startsWith('\t') || colon <= 0 || !isToken(line.left(colon))) {
        fail(400);
        return false;
    }
    // Blanks around the value are dropped; an empty value is kept as an empty field.
    const QByteArray value = trimBlanks(line.mid(colon + 1));
    if (!isFieldValue(value)) {
        fail(400);
        return false;
    }
    // The count is checked after the syntax, so a malformed line past the limit still reports 400.
    if (m_request.headers.size() >= m_limits.maxHeaderCount) {
        fail(431);
        return false;
    }
    m_request.headers.append({line.left(colon), value});
    return true;
}

void HttpRequestParser::finishHeaders()
{
    // More than one Host always fails; none fails only on HTTP/1.1 or later, so HTTP/1.0 may leave
    // it out.
    const qsizetype hosts = m_request.headerValues("Host").size();
    if (hosts > 1 || (m_request.minorVersion >= 1 && hosts != 1))
        return fail(400);
    // No transfer codings: a body must come with its length (which also leaves no doubt where it ends).
    if (m_request.hasHeader("Transfer-Encoding"))
        return fail(411);

    QByteArray length;
    // Every Content-Length field and every comma-separated item in it must be digits equal to the
    // rest, e.g. "5, 5" gives 5 while "5, 6" or "+5" fail with 400.
    for (const QByteArray& value : m_request.headerValues("Content-Length")) {
        for (const QByteArray& item : value.split(',')) {
            const QByteArray v = trimBlanks(item);
            if (v.isEmpty() || !std::all_of(v.cbegin(), v.cend(), [](char c) { return c >= '0' && c <= '9'; }))
                return fail(400);
            if (!length.isEmpty() && v != length)
                return fail(400);
            length = v;
        }
    }
    m_bodyLength = 0;
    if (!length.isEmpty()) {
        // Long runs of digits would overflow: any length of more than 15 digits is too large anyway.
        qsizetype first = 0;
        // Leading zeros are skipped, keeping at least one digit, so "000" reads as 0 and a long
        // run of zeros before 7 reads as 7.
        while (first + 1 < length.size() && length.at(first) == '0')
            ++first;
        if (length.size() - first > 15)
            return fail(413);
        m_bodyLength = length.mid(first).toLongLong();
        if (m_bodyLength > m_limits.maxBodyBytes)
            return fail(413);
    }
    for (const QByteArray& value : m_request.headerValues("Expect")) {
        // Matching ignores case but not extra text, and it is honoured only on HTTP/1.1 or later.
        if (value.compare("100-continue", Qt::CaseInsensitive) == 0)
            m_continue = m_request.minorVersion >= 1;
    }
    // No length, or a length of zero, ends the request at the blank line.
    if (m_bodyLength > 0) {
        m_phase = Phase::Body;
        return;
    }
    m_phase = Phase::Done;
    m_state = State::Complete;
}
