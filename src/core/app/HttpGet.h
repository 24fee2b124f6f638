#pragma once

#include "app/NetSettings.h"

#include <QString>

// The url followed by "?t=" and a fresh random number below 100000, so that no cache answers the request. Two
// calls in a row never give the same text.
QString CacheBustedUrl(const QString& url);

// The address to fetch for one the user typed: blanks around it dropped, and "http://" put in front when it names no
// scheme ("intranet:8080/x" is "http://intranet:8080/x"). Any other scheme is kept, to be refused by HttpGetText.
QString WithHttpScheme(const QString& typed);

// One synchronous GET of CacheBustedUrl(WithHttpScheme(url)) over http or https, waiting in a local event
// loop that takes no user input. Returns the body as text; an HTTP error status still returns its page's body. On a
// failure returns the empty text and puts the text to show into *error: "服务器连接失败,请检查网络设置。" when the
// server cannot be reached (refused, unknown host, time-out), "服务器地址不能为空。" for an address without a server,
// a refusal of any scheme but http and https, else the error's own description (Qt's texts, translated where the
// program installed Qt's catalogues). *error is cleared on success.
QString HttpGetText(const QString& url, QString* error, const NetSettings& settings);
