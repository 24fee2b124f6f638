#pragma once

#include "NetSettings.h"

#include <QString>

// The url followed by "?t=" and a fresh random number below 100000, so that no cache answers the request. Two
// calls in a row never give the same text.
QString CacheBustedUrl(const QString& url);

// One synchronous GET of CacheBustedUrl(url) (blanks around url ignored) over http or https, waiting in a local event
// loop that takes no user input. Returns the body as text; an HTTP error status still returns its page's body. On a
// failure returns the empty text and puts the text to show into *error: "服务器连接失败,请检查网络设置。" when the
// server cannot be reached (refused, unknown host, time-out), else the error's own description. *error is cleared on
// success.
QString HttpGetText(const QString& url, QString* error, const NetSettings& settings);
