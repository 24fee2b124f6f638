#pragma once

#include <QString>

// Passwords are stored as Argon2id hashes in libsodium's string form. An older row may still hold the plain
// password; it is accepted once and then replaced by a hash.
namespace PasswordHash {
// A new salted hash of the password, or the empty text when hashing failed.
QString hash(const QString& password);
// True when the stored value is a hash (as opposed to a plain-text password of an older database).
bool isHash(const QString& stored);
// Checks a typed password against the stored value, hashed or plain. A stored value that is no hash (a plain
// password, an empty field) costs as much time as a hash, so that the time does not tell what is stored.
bool verify(const QString& password, const QString& stored);
// What a missing account is checked against: verify() with it takes as long as with a real row and is false.
QString dummyHash();
} // namespace PasswordHash
