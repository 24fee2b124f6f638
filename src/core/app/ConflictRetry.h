#pragma once

#include "data/Outcome.h"

#include <functional>

class Db;

// Runs a command's whole transaction (attempt begins it and rolls it back on any failure) again when the database
// gave it up on a deadlock or a serialization failure, up to kAttempts times in all with a short pause between.
// When the conflict outlasts the attempts the user is told so in plain words, never the database's own text.
namespace ConflictRetry {

constexpr int kAttempts = 4;

Outcome run(Db& db, const std::function<Outcome()>& attempt);
// "其他用户正在同时修改这些数据，操作未能完成，请稍后重试。"
QString conflictText();

} // namespace ConflictRetry
