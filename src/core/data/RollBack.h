#pragma once

#include "data/Db.h"
#include "data/Outcome.h"

// The way out of a command's transaction on a refusal or a failure: rolls the transaction back and gives the
// outcome to return, so that no path leaves it open.
class RollBack
{
public:
    explicit RollBack(Db& db) : m_db(db) {}

    Outcome failed(const QString& text) const
    {
        m_db.rollback();
        return Outcome::failed(text);
    }
    Outcome refused(const QString& text) const
    {
        m_db.rollback();
        return Outcome::refused(text);
    }

private:
    Db& m_db;
};
