#pragma once

#include <QString>

class Db;

// Sample departments, users, folders, documents, versions, shares and messages, so that a new installation
// shows a living system. Runs on a freshly installed database.
namespace DemoData {
// The password of every demo account.
QString demoPassword();
bool insert(Db& db, QString* error);
} // namespace DemoData
