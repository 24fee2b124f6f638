#pragma once

#include <QString>

// The cipher of the server configuration page. Only printable ASCII (32..126) survives: other characters are
// dropped and consume no draw of the generator.

// The key client and server share unless an installation sets its own (34 printable ASCII characters).
QString DefaultCipherKey();
// True when the key is usable as a setting: not empty, printable ASCII only.
bool IsValidCipherKey(const QString& key, QString* error = nullptr);

// XOR of each character code shifted by two rotating amounts; the empty key folds to 0.
qint32 FoldKey(const QString& key);
QString DecryptText(const QString& key, const QString& text);
// The direction the server page uses.
QString EncryptText(const QString& key, const QString& text);
