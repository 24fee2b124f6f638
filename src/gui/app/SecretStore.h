#pragma once

#include <QString>

// The desktop's secret store, where "记住我的密码" keeps the password. Calls block in a local event loop for at
// most a few seconds. Without a secret store every call fails and the password is simply not remembered.
namespace SecretStore {
enum class Result { Ok, NotFound, Unavailable };

Result read(const QString& account, QString* password);
Result write(const QString& account, const QString& password);
Result remove(const QString& account);
} // namespace SecretStore
