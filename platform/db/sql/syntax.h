#pragma once

// The syntax tree of an Oracle expression, as the parser builds it: names
// already resolved against the catalog (a column carries its source's alias
// and its column's name on the target), binds already numbered, functions
// already looked up. The target's generator turns it into text
// (writeExpression() in generator.h), inferring each node's type on the way
// up as Oracle would and keeping it on the node.
//
// A subquery inside an expression holds its query's tree (db/sql/syntax_query.h).
// Statements have their own tree (db/sql/syntax_statement.h), whose expressions
// are these nodes.
//
// Operator chains (a + b - c, a AND b AND c) are one node with a list of
// operands, so a long chain is a wide node, not a deep one. Every other child
// is one nesting level of the parser (its depth limit), and so is every
// subquery and inline view, so no tree is deeper than that limit allows and
// freeing one recursively stays within the stack.

#include "db/sql/catalog_reader.h"

#include <QDate>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace db::sql {

struct FunctionEntry;

enum class NodeKind : unsigned char {
    // leaves
    Number,           // text: the number as written
    String,           // text: the value, not empty
    Null,             // NULL, and the empty string
    Bind,             // index: the bind's slot
    Sysdate,          // index: the slot, 0 when the target has a function for it
    User,             // same
    DateLiteral,      // date
    Column,           // text: the column's text on the target (alias.name); an inline
                      // view's: derived, index: the view and the column's position
    Rowid,            // text: the table's alias as emitted
    UnresolvedColumn, // text: quoted as written (a source whose columns are unknown)
    Subquery,         // query: the subquery; type: its column's, once written
    Exists,           // query: the subquery
    // operators
    Negate,         // kids: the operand; flag: unary minus (else plus)
    Not,            // kids: the operand
    Logical,        // kids: the operands; ops: 'A' (AND) or 'O' (OR) before each but the first
    Additive,       // kids: the operands; ops: '|', '+' or '-' before each but the first
    Multiplicative, // kids: the operands; ops: '*' or '/' before each but the first
    Compare,        // kids: left, right; text: the operator
    Like,           // kids: value, pattern [, escape]; negated
    Between,        // kids: value, low, high; negated
    InList,         // kids: value, then the list; negated
    InQuery,        // kids: value; query: the subquery; negated
    IsNull,         // kids: value; negated
    Parenthesis,    // kids: the expression, or the values of a parenthesised list
    Case,           // kids: [operand,] when, then, ..., [else]; flag: has an operand; flag2: has ELSE
    // calls
    Aggregate,      // text: COUNT, SUM...; kids: the argument unless star; flag: DISTINCT; flag2: COUNT(*)
    Function,       // text: the name; function: its entry in the target's table; kids: arguments
    Routine,        // routine: the stored function; kids: arguments; type: its result's
    ServerFunction, // text: the name as called; kids: arguments
};

struct Node;
using NodePtr = std::unique_ptr<Node>;
struct Query;
using QueryPtr = std::unique_ptr<Query>;

struct Node
{
    explicit Node(NodeKind k)
        : kind(k)
    {
    }
    ~Node();
    Node(const Node &) = delete;
    Node &operator=(const Node &) = delete;

    NodeKind kind;
    bool negated = false;
    bool flag = false;
    bool flag2 = false;
    bool plainColumn = false; // a column of a table (storage keeps whole numbers whole)
    VType type = VType::Unknown;
    int index = 0;
    QString text;
    QString label; // Oracle heading when there is no alias (names and calls)
    QString ops;
    QDate date;
    const FunctionEntry *function = nullptr;
    std::shared_ptr<const Routine> routine;
    std::vector<NodePtr> kids;
    QueryPtr query;
    const Query *derived = nullptr;
};

// The expression inside the parentheses around it, if any.
inline const Node &unwrapped(const Node &n)
{
    return n.kind == NodeKind::Parenthesis && n.kids.size() == 1 ? unwrapped(*n.kids.front()) : n;
}
inline Node &unwrapped(Node &n)
{
    return const_cast<Node &>(unwrapped(std::as_const(n)));
}

// The conjuncts of a condition: the operands of its ANDs, through
// parentheses.
template<typename N>
void conjuncts(N &condition, std::vector<N *> &out)
{
    N &n = unwrapped(condition);
    if (n.kind == NodeKind::Logical && !n.ops.contains(QLatin1Char('O'))) {
        for (const NodePtr &k : n.kids)
            conjuncts<N>(*k, out);
        return;
    }
    out.push_back(&n);
}

inline NodePtr makeNode(NodeKind k, QString text = QString())
{
    auto n = std::make_unique<Node>(k);
    n->text = std::move(text);
    return n;
}

} // namespace db::sql
