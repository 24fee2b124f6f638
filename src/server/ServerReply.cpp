/*
 * Builds plain error pages and carries a page's late answer to its waiting connection. A
 * PendingReply is shared by the page and the connection. Its atomic flag makes send and abandon
 * one-way, so the first send, or an abandon before it, decides whether the connection ever hears.
 */
#include "ServerReply.h"

QByteArray ServerReply::reasonPhrase(int status)
{
    switch (status) {
    case 100:
        return "Continue";
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 408:
        return "Request Timeout";
    case 411:
        return "Length Required";
    case 413:
        return "Content Too Large";
    case 414:
        return "URI Too Long";
    case 431:
        return "Request Header Fields Too Large";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 503:
        return "Service Unavailable";
    case 505:
        return "HTTP Version Not Supported";
    default:
        return "Unknown";
    }
}

ServerReply ServerReply::error(int status)
{
    // Example: 404 gives "404 Not Found"; a code with no phrase, such as 418, gives "418 Unknown".
    const QByteArray title = QByteArray::number(status) + ' ' + reasonPhrase(status);
    return html("<html><body><h1>" + title + "</h1></body></html>\n", status);
}

ServerReply PendingReply::later(std::shared_ptr<PendingReply>* out)
{
    ServerReply reply;
    reply.pending = std::make_shared<PendingReply>();
    *out = reply.pending;
    return reply;
}

void PendingReply::send(const ServerReply& reply)
{
    // exchange sets the flag and returns its old value, so a second send, or one after abandon,
    // returns here.
    if (m_abandoned.exchange(true))
        return;
    // The callback is moved out before it runs, so it runs at most once and m_deliver is already
    // empty while it runs.
    Deliver deliver = std::move(m_deliver);
    m_deliver = nullptr;
    if (deliver)
        deliver(reply);
}

void PendingReply::abandon()
{
    m_abandoned.store(true);
    m_deliver = nullptr;
}
