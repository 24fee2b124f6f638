#pragma once

#include <QString>

class Db;

// The tables of the content and name index, ours alone (no table of the document schema changes):
//   T_SearchText   one row per indexed document row: the name and keywords and the UpdateTime it was read at,
//                  the state (SearchSchema::State), a note on why nothing was read, and the normalised text
//                  (SearchTokens::normalise).
//   T_SearchToken  (PostgreSQL) FileID and Tokens, a tsvector with a GIN index, for entries of T_SearchText.
//   T_SearchName   (PostgreSQL) FileID and NameGrams, a tsvector with a GIN index, for entries of T_SearchText.
//   T_SearchFts, T_SearchNameFts  (SQLite) FTS5 tables of the same tokens and grams, rowid = document id.
//   T_SearchState  Name/Value pairs; "names" is the highest document id up to which every row has an entry.
namespace SearchSchema {

enum State {
    Indexed = 0,    // text read (possibly empty)
    Unreadable = 1, // the file or its content could not be read; Note says why
    NoText = 2,     // a kind of file we read no text from
};

// Creates the tables that are missing (init-db, and the indexer on a database made before them).
bool ensure(Db& db, QString* error);
// True when the index tables exist.
bool exists(Db& db);
// Empties the index (tests).
bool clear(Db& db, QString* error);

} // namespace SearchSchema
