// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The narrow interface of the document database: collections of documents by id, each
// document a map of fields. Every operation runs on the event loop without blocking it and
// fails with a Failure whose code says how (NotFound, PermissionDenied, NetworkUnavailable...).

#include "records/result.h"
#include "records/value_map.h"

#include <QCoroTask>

#include <optional>
#include <utility>
#include <vector>

struct DocumentSnapshot {
    bool exists = false;
    QString id;
    ValueMap fields;
};

class DocumentStore
{
public:
    virtual ~DocumentStore();

    // Writes the whole document, replacing whatever had that id.
    virtual QCoro::Task<> set(QString collection, QString id, ValueMap fields) = 0;
    // Sets the named fields of an existing document and leaves the others; fails when there is
    // no such document.
    virtual QCoro::Task<> update(QString collection, QString id, ValueMap fields) = 0;
    // One document; `exists` is false when there is none (not an error).
    virtual QCoro::Task<DocumentSnapshot> get(QString collection, QString id) = 0;
    // Writes several whole documents of one collection, all or none where the store can (the
    // embedded one and Firestore, up to kMaxBatch at a time); by default one after another.
    static constexpr qsizetype kMaxBatch = 500;
    using Documents = std::vector<std::pair<QString, ValueMap>>; // id, fields
    virtual QCoro::Task<> setMany(QString collection, Documents documents);
    // Removes the document; removing one that is not there succeeds.
    virtual QCoro::Task<> remove(QString collection, QString id) = 0;
    // One write of a commit: the whole document set, or (no fields) the document removed.
    struct Write {
        QString collection;
        QString id;
        std::optional<ValueMap> fields;
    };
    using Writes = std::vector<Write>;
    // Applies writes of any collections together, all or none where the store can (the embedded
    // one in one transaction, Firestore in one commit, of at most kMaxCommit writes, its limit);
    // by default one after another.
    static constexpr qsizetype kMaxCommit = kMaxBatch;
    virtual QCoro::Task<> commit(Writes writes);
    // The documents whose `field` equals `value` (a text or an integer), in the store's order.
    virtual QCoro::Task<std::vector<DocumentSnapshot>> whereEqual(
        QString collection, QString field, Value value)
        = 0;
    // Drops what the store keeps on this device of documents' earlier versions (a write-ahead
    // log), so that values just replaced leave nothing behind on the disk. Nothing to do for a
    // store that keeps none.
    virtual QCoro::Task<> discardHistory() { co_return; }
};
