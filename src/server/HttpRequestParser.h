#pragma once

#include "HttpRequest.h"

#include <QByteArray>

// Reads HTTP/1.x requests from the bytes of one connection, as they arrive, within fixed bounds: a request line
// longer than maxRequestLine fails with 414, a header section larger than maxHeaderBytes or with more than
// maxHeaderCount fields with 431, a body longer than maxBodyBytes with 413; both are known to be exceeded as soon as
// the bytes received say so, without waiting for the line's end. Other faults fail with 400 (malformed, missing or
// doubled Host on HTTP/1.1, conflicting Content-Length), 411 (a transfer coding instead of a length) or 505 (not
// HTTP/1.x). The parser holds at most the current request's bytes plus what the last feed brought.
class HttpRequestParser
{
public:
    struct Limits
    {
        int maxRequestLine = 8192;   // bytes of the request line, without its line end
        int maxHeaderBytes = 16384;  // bytes of all header lines, line ends and the closing blank line included
        int maxHeaderCount = 100;    // header fields
        qint64 maxBodyBytes = 65536; // Content-Length
    };
    enum class State { Incomplete, Complete, Failed };

    HttpRequestParser();
    explicit HttpRequestParser(const Limits& limits);

    // Takes further bytes and parses as far as they go. Once Complete, bytes after the request wait for the next one:
    // feed no more until takeRequest(). Once Failed, bytes are ignored.
    State feed(const char* data, qsizetype size);
    State feed(const QByteArray& data) { return feed(data.constData(), data.size()); }
    State state() const { return m_state; }
    // The status to answer once Failed: 400, 411, 413, 414, 431 or 505.
    int errorStatus() const { return m_error; }
    // Whether any byte of the current request (blank lines before it included) has arrived.
    bool started() const;
    // True once per request: its header asked "Expect: 100-continue" and its body is still to come.
    bool takeContinueRequest();
    // The request so far; after a failure, as much of the method and path as was read (for the log).
    const HttpRequest& request() const { return m_request; }
    // Hands over the complete request and starts the next one on the bytes already received.
    HttpRequest takeRequest();

private:
    enum class Phase { RequestLine, Headers, Body, Done };

    void parse();
    void fail(int status);
    bool parseRequestLine(const QByteArray& line);
    bool parseTarget(const QByteArray& target);
    bool parseHeaderLine(const QByteArray& line);
    void finishHeaders();
    void notePartialRequestLine(const QByteArray& line);
    bool methodCanStart() const;

    Limits m_limits;
    State m_state = State::Incomplete;
    Phase m_phase = Phase::RequestLine;
    int m_error = 0;
    QByteArray m_buffer;
    qsizetype m_pos = 0;  // first byte not yet consumed
    qsizetype m_scan = 0; // where the search for the line's end resumes
    qsizetype m_blankBytes = 0;
    qsizetype m_headerBytes = 0;
    qint64 m_bodyLength = 0;
    bool m_continue = false;
    HttpRequest m_request;
};
