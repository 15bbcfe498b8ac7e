// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "platform/store/document_store.h"

#include <QCoroTimer>

#include <limits>

// The store with a write that fails after `writesLeft` writes: a change cut short (a lost
// network, a killed process) as the store sees it. A stand-in written here, because no real
// store fails on cue.
class FailingStore : public DocumentStore
{
public:
    explicit FailingStore(DocumentStore &store)
        : m_store(store)
    { }
    int writesLeft = std::numeric_limits<int>::max();

    QCoro::Task<> set(QString collection, QString id, ValueMap fields) override
    {
        spend();
        co_await m_store.set(collection, id, fields);
    }
    // Set, an update is refused with this text, a turn of the event loop later (as a store
    // answers), whatever writes are left.
    std::optional<QString> updateRefusal;
    QCoro::Task<> update(QString collection, QString id, ValueMap fields) override
    {
        if (updateRefusal) {
            co_await QCoro::sleepFor(std::chrono::milliseconds(0));
            throw Failure(ErrorCode::PermissionDenied, *updateRefusal);
        }
        spend();
        co_await m_store.update(collection, id, fields);
    }
    QCoro::Task<DocumentSnapshot> get(QString collection, QString id) override
    {
        co_return co_await m_store.get(collection, id);
    }
    QCoro::Task<> remove(QString collection, QString id) override { co_await m_store.remove(collection, id); }
    QCoro::Task<> discardHistory() override { co_await m_store.discardHistory(); }
    QCoro::Task<std::vector<DocumentSnapshot>> whereEqual(
        QString collection, QString field, Value value) override
    {
        co_return co_await m_store.whereEqual(collection, field, value);
    }

    // With true, a batch or a commit goes to the store whole (all or none, where the store can)
    // and counts as one write; else document by document, as a store without transactions
    // writes it.
    bool wholeBatches = false;
    QCoro::Task<> setMany(QString collection, Documents documents) override
    {
        if (!wholeBatches) {
            co_await DocumentStore::setMany(collection, std::move(documents));
            co_return;
        }
        spend();
        co_await m_store.setMany(collection, std::move(documents));
    }

    QCoro::Task<> commit(Writes writes) override
    {
        if (!wholeBatches) {
            co_await DocumentStore::commit(std::move(writes));
            co_return;
        }
        spend();
        co_await m_store.commit(std::move(writes));
    }

private:
    void spend()
    {
        if (writesLeft-- <= 0)
            throw Failure(ErrorCode::NetworkUnavailable, QStringLiteral("the connection was lost"));
    }
    DocumentStore &m_store;
};
