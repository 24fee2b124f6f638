#pragma once

class Db;

// Folder edits check the tree and then change it; two users moving folders at the same moment must not both pass
// their checks and leave a cycle between them. begin() opens a write transaction and, on PostgreSQL, locks the
// folder table of the kind against other writers (readers go on); SQLite's write lock already covers it.
namespace FolderLock {
bool begin(Db& db, int kind);
} // namespace FolderLock
