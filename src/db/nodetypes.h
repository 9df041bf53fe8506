// The small value types of the node object model: node kinds and states, the
// statement kinds a node writes and the parts of a database node that can be
// read again.
#pragma once

#include "db/refreshmode.h"

#include <cstdint>
#include <initializer_list>

// The explorer's pictures, by the numbers that the node objects, the verb
// table and the windows' image list give them (the windows draw each one).
enum TExplorerImage {
    eiNone = -1,
    eiDocument = 0, // a master node
    eiQuery = 1,    // a detail node, "Query Data"
    eiGreyDocument = 2,
    eiDatabases = 3, // the root
    eiRegisterDb = 6,
    eiDatabase = 10, // an open database, an attached database, a data source
    eiDatabaseClosed = 11,
    eiOpenDb = 12,
    eiUnregisterDb = 13,
    eiTable = 15,
    eiFolder = 16,
    eiView = 17,
    eiTempView = 18,
    eiTempTable = 19,
    eiSystemTable = 20,
    eiTrigger = 21,
    eiTempTrigger = 22,
    eiIndex = 23, // a key: also the encryption-key verbs
    eiSystemIndex = 24,
    eiTempIndex = 25,
    eiCreateDb = 26,
    eiVirtualTable = 28,
    eiCollation = 29,
    eiField = 30,
    eiMemoryDb = 31,
    eiMemoryDbClosed = 32,
    eiKeyField = 33, // a primary-key column
    eiLastImage = eiKeyField
};

// What a node is. nsNodes: it holds other nodes (database, folder, attached
// database); nsSystem: a system table or automatic index; nsVirtual: a
// virtual table; nsTemp: an object of the temporary database; nsFields: a
// column node. The other members name the folders a database node can leave
// out.
enum TNodeState {
    nsNodes,
    nsSystem,
    nsVirtual,
    nsTemp,
    nsTable,
    nsView,
    nsTrigger,
    nsIndex,
    nsCollation,
    nsAttached,
    nsFields
};

// A set of node states.
class TNodeStates {
public:
    constexpr TNodeStates() = default;
    constexpr TNodeStates(std::initializer_list<TNodeState> states) {
        for (TNodeState s : states)
            fBits |= Bit(s);
    }
    constexpr bool Contains(TNodeState state) const { return (fBits & Bit(state)) != 0; }
    constexpr bool Empty() const { return fBits == 0; }
    constexpr TNodeStates& Include(TNodeState state) {
        fBits |= Bit(state);
        return *this;
    }
    constexpr TNodeStates& Exclude(TNodeState state) {
        fBits &= static_cast<std::uint16_t>(~Bit(state));
        return *this;
    }
    friend constexpr bool operator==(TNodeStates a, TNodeStates b) { return a.fBits == b.fBits; }
    friend constexpr TNodeStates operator+(TNodeStates a, TNodeStates b) {
        TNodeStates r;
        r.fBits = a.fBits | b.fBits;
        return r;
    }

private:
    static constexpr std::uint16_t Bit(TNodeState s) { return static_cast<std::uint16_t>(1u << s); }
    std::uint16_t fBits = 0;
};

// The statements a node can write for itself.
enum TSqlType { stDrop };
