/*
 * Loads, saves, checks and runs a script held as a tree of CTreeNode records owned by a CCodeTree.
 * Loading creates a flat array of nodes from the stored count and hands them out in order through
 * TakeNode as LoadRecord descends depth-first; saving writes the same pre-order. Symbols flagged
 * as shared are merged into the tree's table by ShareSymbol, while the others stay owned by their
 * node. Execute resets variables and calls BeginRun. Exec then walks statements and Eval computes
 * typed values, both bounded by CNesting. The tree also holds the run state these walks share: the
 * return flag and value, the switch selector, the nesting count and the abort flag.
 */
#include "script/CodeTree.h"

#include "foundation/ErrorLog.h"
#include "foundation/GuidKey.h"
#include "foundation/MemStream.h"
#include "foundation/StreamReader.h"
#include "script/Script.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <strings.h>

namespace
{
// GetNodeTypeName indexes this table by a node's type number, so entry n names type n.
const char* const kNodeTypeNames[NODE_TYPE_COUNT] = {
    "NT_UNKNOWN",   "STMT_LIST",    "VAR_DECL",      "PROC_DECL",       "PARAM_LIST",   "PARAM",
    "PARAMS",       "PROC_STMT",    "OPERATOR_STMT", "EMPTY_STMT",      "EXPR_STMT",    "ASSIGN_STMT",
    "WRITE_STMT",   "WRITELN_STMT", "INC_STMT",      "DEC_STMT",        "WHILE_STMT",   "IFTHEN_STMT",
    "IFTHENELSE_STMT", "ERROR_STMT", "EQUAL_EXPR",   "NOTEQUAL_EXPR",   "GREATER_EXPR", "LESS_EXPR",
    "GREQ_EXPR",    "LEEQ_EXPR",    "NOT_EXPR",      "AND_EXPR",        "OR_EXPR",      "ASSIGN_EXPR",
    "PLUS_EXPR",    "MINUS_EXPR",   "UMINUS_EXPR",   "MULTI_EXPR",      "DIV_EXPR",     "POWER_EXPR",
    "IDENT_EXPR",   "STR_EXPR",     "INT_EXPR",      "FLOAT_EXPR",      "BUILTIN_EXPR", "CONCAT_EXPR",
    "RETURN_STMT",  "SWITCH_STMT",  "CASE_STMT",     "INT_STMT",        "FLOAT_STMT",   "CHAR_STMT",
    "BOOL_STMT",
};

// Writes the low byte first, whatever the host's byte order: 0x01020304 goes out as 04 03 02 01.
void WriteU32(CMemStream& stream, std::uint32_t value)
{
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    stream.Write(bytes, 4);
}

// Only these two types take part in arithmetic; any other type makes EvalArith return without a
// value.
bool IsNumber(std::uint32_t type)
{
    return type == DT_INT || type == DT_FLOAT;
}

// Keeps count of the nesting of Exec and Eval in the tree, so that a script
// calling itself without end stops instead of exhausting the stack. Past
// the limit the run is aborted: every further Exec stops and every Eval
// gives nothing until the next run starts. The walk also goes one level
// deeper per statement of a chained block, so a block of some 2000
// statements is stopped too: unbounded, such a block or a call of itself
// would overflow the stack and end the game, where the limit ends one run.
class CNesting
{
public:
    // The count is raised even when the level is refused, because the destructor always lowers it.
    // Only the first refused node reports the error; the later ones find m_bAborted already set.
    CNesting(CCodeTree& tree, std::int32_t line) : m_tree(tree)
    {
        m_ok = !tree.m_bAborted && tree.m_nNesting < tree.m_nNestingLimit;
        if (!m_ok && !tree.m_bAborted)
        {
            tree.m_bAborted = true;
            AddScriptError(line, "Runtime error: nesting too deep");
        }
        ++tree.m_nNesting;
    }
    ~CNesting() { --m_tree.m_nNesting; }
    bool Ok() const { return m_ok; }

private:
    CCodeTree& m_tree;
    bool m_ok;
};

// The element of a chain link when it has the wanted type, else null (the
// chain ends there).
CTreeNode* Element(CTreeNode* link, std::uint32_t type)
{
    // A chain is a list of links: child 1 holds the element and child 0 the next link, which is
    // how every caller steps along.
    if (!link || !link->m_pChild[1] || link->m_pChild[1]->m_nType != type)
        return nullptr;
    return link->m_pChild[1];
}
} // namespace

// A type outside the table gives "?" instead of reading past the array.
const char* GetNodeTypeName(std::uint32_t type)
{
    return type < NODE_TYPE_COUNT ? kNodeTypeNames[type] : "?";
}

// Truth depends on the type. A number is false only when its text is exactly "0", so "0.0" is
// true. A string is true when it is not empty, and a bool only when its text is "true" in any
// letter case. An unknown type, such as the empty result of a failed comparison, is reported as a
// mismatch and counts as false.
bool ScriptValueIsTrue(std::uint32_t type, const SScriptValue& value, std::int32_t line)
{
    switch (type)
    {
    case DT_INT:
    case DT_FLOAT: return std::strcmp(value.Text(), "0") != 0;
    case DT_CHAR: return value.Text()[0] != '\0';
    case DT_BOOL: return strcasecmp(value.Text(), "true") == 0;
    default: AddScriptError(line, "Runtime error: expression mismatch"); return false;
    }
}

// ---------------------------------------------------------------------------
// Nodes: loading and saving

CTreeNode::CTreeNode(CCodeTree* tree, std::uint32_t type, CTreeNode* c1, CTreeNode* c2, CTreeNode* c3)
    : m_nLine(static_cast<std::uint32_t>(-1)), m_nType(type), m_pTree(tree), m_pChild{c1, c2, c3}
{
}

// Counting stops at the first null slot, so a child in slot 2 behind an empty slot 1 is left out
// of the count, and with it out of saving and the dump.
int CTreeNode::GetChildCount() const
{
    int count = 0;
    while (count < 3 && m_pChild[count])
        ++count;
    return count;
}

// The node owns the symbol, and m_pSymbol points at it, so the rest of the code reads private and
// shared symbols the same way.
void CTreeNode::SetPrivateSymbol(std::unique_ptr<SScriptSymbol> symbol)
{
    m_pOwnSymbol = std::move(symbol);
    m_pSymbol = m_pOwnSymbol.get();
}

void CTreeNode::LoadFromStream(CStreamReader& in, std::uint32_t depth)
{
    // A damaged stream is reported by the tree with the reader's message;
    // only other failures (allocation) are traced.
    try
    {
        LoadRecord(in, depth);
    }
    catch (const CStreamError&)
    {
        throw;
    }
    catch (...)
    {
        g_ErrorLog.AppendTrace("CTreeNode::LoadFromStream");
        throw;
    }
}

void CTreeNode::LoadRecord(CStreamReader& in, std::uint32_t depth)
{
    // The reader goes one call deeper per level of nesting: a file nested
    // without bound (a damaged one, or a block of thousands of chained
    // statements) would overflow the stack and end the game, where refusing
    // it loses only that script.
    if (depth > CCodeTree::kMaxLoadDepth)
        in.Fail("nodes nested deeper than %u", CCodeTree::kMaxLoadDepth);
    // Record header: a 16-bit line, then one byte each for the type, the symbol flag, the child
    // count and the attribute. This order must match the header array that SaveToStream writes.
    m_nLine = in.U16();
    m_nType = in.U8();
    const std::uint8_t flag = in.U8();
    const std::uint8_t children = in.U8();
    m_nAttribute = in.U8();
    if (m_nType >= NODE_TYPE_COUNT)
        in.Fail("node type %u", m_nType);
    // Flag 0 means no symbol, 1 a symbol shared through the tree's table and 2 one owned by this
    // node. More than 3 children would not fit m_pChild.
    if (flag > 2)
        in.Fail("symbol flag %u", flag);
    if (children > 3)
        in.Fail("%u children (at most 3)", children);
    if (flag)
    {
        auto symbol = std::make_unique<SScriptSymbol>();
        try
        {
            symbol->LoadFromStream(in);
        }
        catch (const CStreamError&)
        {
            throw;
        }
        catch (...)
        {
            g_ErrorLog.AppendTrace("load");
            throw;
        }
        if (flag == 1)
        {
            // ShareSymbol may return an existing symbol, so the back link to this declaration is
            // set on whichever symbol is kept. ExecProcCall and Check find a procedure's
            // parameters and body through that link.
            m_pSymbol = m_pTree->ShareSymbol(std::move(symbol));
            if (m_nType == PROC_DECL)
                m_pSymbol->m_pDecl = this;
        }
        else
            SetPrivateSymbol(std::move(symbol));
    }
    for (int i = 0; i < children; ++i)
    {
        // Children are taken from the pre-made array in the order their records appear,
        // depth-first, so each subtree fills consecutive slots after its root.
        m_pChild[i] = m_pTree->TakeNode(in);
        m_pChild[i]->LoadFromStream(in, depth + 1);
    }
}

// Returns the number of records written, this node plus its subtree, which CCodeTree::SaveToStream
// stores as the node count. A symbol found in the tree's table is written with flag 1 and any
// other with flag 2, so loading rebuilds the same sharing. The line is cut to 16 bits, and the
// type and attribute to 8.
std::uint32_t CTreeNode::SaveToStream(CMemStream& stream) const
{
    const int children = GetChildCount();
    const std::uint8_t flag = !m_pSymbol ? 0 : m_pTree->m_Symbols.Contains(m_pSymbol) ? 1 : 2;
    const std::uint8_t header[6] = {static_cast<std::uint8_t>(m_nLine),       static_cast<std::uint8_t>(m_nLine >> 8),
                                    static_cast<std::uint8_t>(m_nType),       flag,
                                    static_cast<std::uint8_t>(children),      static_cast<std::uint8_t>(m_nAttribute)};
    stream.Write(header, sizeof(header));
    if (flag)
        m_pSymbol->SaveToStream(stream);
    std::uint32_t written = 1;
    for (int i = 0; i < children; ++i)
        written += m_pChild[i]->SaveToStream(stream);
    return written;
}

// ---------------------------------------------------------------------------
// Nodes: statements

bool CTreeNode::ExecChildren()
{
    // Runs the children in slot order and stops at the first null or the first false. This is how
    // a return statement stops the statements after it.
    for (CTreeNode* child : m_pChild)
    {
        if (!child)
            break;
        if (!child->Exec())
            return false;
    }
    return true;
}

// An operand pair that cannot be compared leaves the type DT_UNKNOWN, which ScriptValueIsTrue
// reports as a mismatch and treats as false.
bool CTreeNode::Test()
{
    std::uint32_t type = DT_UNKNOWN;
    SScriptValue value;
    Eval(type, value);
    return ScriptValueIsTrue(type, value, static_cast<std::int32_t>(m_nLine));
}

// The body runs at most m_nLoopLimit times. With a limit of 3 and a condition that stays true,
// passes reaches 3, the loop stops, the limit error is recorded, and the statement still returns
// true. A body that returns false, as after a return, ends the loop and passes the false up.
bool CTreeNode::ExecWhile()
{
    CTreeNode* condition = m_pChild[0];
    CTreeNode* body = m_pChild[1];
    if (!condition)
        return true;
    const std::int32_t limit = m_pTree->m_nLoopLimit;
    std::int32_t passes = 0;
    bool result = true;
    bool holds = condition->Test();
    while (holds)
    {
        if (passes >= limit)
            break;
        if (body && !body->Exec())
        {
            result = false;
            break;
        }
        holds = condition->Test();
        ++passes;
    }
    if (passes == limit)
        AddScriptError(static_cast<std::int32_t>(m_nLine), "Runtime error: limit loop count");
    return result;
}

// Arguments are first evaluated into a local list and only then stored into the parameter symbols,
// so an argument that reads one of this procedure's parameters sees its old value. Missing
// arguments take the parameter's initial text, or an empty one. The result is stored in the call's
// symbol for Eval to read. A return in the body stops only the body; the call itself always
// reports success.
bool CTreeNode::ExecProcCall()
{
    CCodeTree* tree = m_pTree;
    CTreeNode* decl = m_pSymbol ? m_pSymbol->m_pDecl : nullptr;
    if (!decl)
        return true;
    SParamList list;
    {
        XTRACE("Params1");
        CTreeNode* formal = decl->m_pChild[0];
        CTreeNode* actual = m_pChild[0];
        // Parameters are walked while they are VAR_DECL elements, up to kMaxParams. Once the
        // arguments run out, actual stays null for the remaining parameters.
        for (CTreeNode* var; (var = Element(formal, VAR_DECL)) && list.m_nCount < SParamList::kMaxParams;
             formal = formal->m_pChild[0])
        {
            SScriptValue& entry = list.m_Params[list.m_nCount++];
            if (CTreeNode* param = Element(actual, PARAM))
            {
                std::uint32_t type = DT_UNKNOWN;
                if (param->m_pChild[0])
                    param->m_pChild[0]->Eval(type, entry);
                actual = actual->m_pChild[0];
            }
            else
            {
                actual = nullptr;
                const SScriptSymbol* symbol = var->m_pSymbol;
                entry.Set(symbol && symbol->m_Init.Has() ? symbol->m_Init.Get() : "");
            }
        }
        // Walks the same parameters again, exactly m_nCount of them, which the first loop found to
        // be VAR_DECL elements.
        formal = decl->m_pChild[0];
        for (int i = 0; i < list.m_nCount; ++i, formal = formal->m_pChild[0])
        {
            CTreeNode* var = Element(formal, VAR_DECL);
            if (var->m_pSymbol)
                var->m_pSymbol->m_Value = list.m_Params[i];
        }
    }
    // The return value is cleared only now: calls among the arguments, and
    // calls made by the body, must not become this call's result.
    tree->m_ReturnValue.Clear();
    tree->m_bReturned = false;
    {
        XTRACE("Proc decl");
        if (decl->m_pChild[1])
            decl->m_pChild[1]->Exec();
    }
    // Only a return that carried a value counts; a bare return or none at all gives "0". The flag
    // is then cleared so the caller's block does not stop on this return.
    const bool returned = tree->m_bReturned && tree->m_ReturnValue.Has();
    m_pSymbol->m_Value.Set(returned ? tree->m_ReturnValue.Get() : "0");
    tree->m_bReturned = false;
    return true;
}

// Returns false only to stop the enclosing block: on a refused nesting level, on a return, or when
// a nested block stopped. Runtime errors such as mismatches are recorded, and the statement
// returns true.
bool CTreeNode::Exec()
{
    XTRACE("CTreeNode::Exec");
    CCodeTree* tree = m_pTree;
    CNesting nesting(*tree, static_cast<std::int32_t>(m_nLine));
    if (!nesting.Ok())
        return false;
    const std::int32_t line = static_cast<std::int32_t>(m_nLine);
    switch (m_nType)
    {
    // A declaration does nothing when it is reached; its body runs only through calls.
    case PROC_DECL: return true;
    case PROC_STMT: return ExecProcCall();
    case OPERATOR_STMT: ExecOper(); return true;
    case WRITE_STMT:
    case WRITELN_STMT:
        // Each argument prints as its text; an argument with no value prints nothing.
        for (CTreeNode* link = m_pChild[0]; CTreeNode* param = Element(link, PARAM); link = link->m_pChild[0])
        {
            std::uint32_t type = DT_UNKNOWN;
            SScriptValue value;
            if (param->m_pChild[0])
                param->m_pChild[0]->Eval(type, value);
            if (value.Has())
                std::printf("%s", value.Get());
        }
        if (m_nType == WRITELN_STMT)
            std::printf("\n");
        return true;
    case INC_STMT:
    case DEC_STMT:
        if (!m_pSymbol || m_pSymbol->m_nType != DT_INT)
        {
            AddScriptError(line, "Runtime error: param mismatch");
            return true;
        }
        // Computed in unsigned arithmetic so the ends wrap: adding ~0u subtracts one, and
        // incrementing 2147483647 gives -2147483648.
        m_pSymbol->m_Value.SetInt(static_cast<std::int32_t>(
            static_cast<std::uint32_t>(ScriptTextToInt(m_pSymbol->m_Value.Text())) + (m_nType == INC_STMT ? 1u : ~0u)));
        return true;
    case WHILE_STMT: return ExecWhile();
    case IFTHEN_STMT:
        if (m_pChild[0] && m_pChild[0]->Test())
            return m_pChild[1] ? m_pChild[1]->Exec() : true;
        return true;
    case IFTHENELSE_STMT:
    {
        if (!m_pChild[0])
            return true;
        CTreeNode* branch = m_pChild[0]->Test() ? m_pChild[1] : m_pChild[2];
        return branch ? branch->Exec() : true;
    }
    case ASSIGN_EXPR:
    {
        std::uint32_t type = DT_UNKNOWN;
        SScriptValue value;
        if (m_pChild[0])
            m_pChild[0]->Eval(type, value);
        if (!m_pSymbol)
            return true;
        // Assignment does no conversion. An int value into a float variable is reported, and the
        // variable keeps its old value.
        if (type != m_pSymbol->m_nType)
            AddScriptError(line, "Runtime error: expression type mismatch at line %d;\n", line);
        else
            m_pSymbol->m_Value = value;
        return true;
    }
    case RETURN_STMT:
        if (m_pChild[0])
        {
            std::uint32_t type = DT_UNKNOWN;
            SScriptValue value;
            m_pChild[0]->Eval(type, value);
            tree->m_ReturnValue = value;
        }
        tree->m_bReturned = true;
        // Returning false makes each enclosing block stop. ExecProcCall clears the flag and ends
        // the unwinding at the call.
        return false;
    case SWITCH_STMT:
    {
        std::uint32_t type = DT_UNKNOWN;
        SScriptValue selector;
        if (m_pChild[0])
            m_pChild[0]->Eval(type, selector);
        // CASE_STMT compares against this tree-wide selector, and a switch run inside a case body
        // sets it anew for the cases after it.
        tree->m_Selector = selector;
        bool result = true;
        // Both remaining children run even when the first fails. Every case whose value equals the
        // selector runs its body, with no stop after the first match.
        for (int i = 1; i < 3 && m_pChild[i]; ++i)
            if (!m_pChild[i]->Exec())
                result = false;
        return result;
    }
    case CASE_STMT:
    {
        std::uint32_t type = DT_UNKNOWN;
        SScriptValue value;
        if (m_pChild[0])
            m_pChild[0]->Eval(type, value);
        if (value == tree->m_Selector && m_pChild[1])
            return m_pChild[1]->Exec();
        return true;
    }
    default: return ExecChildren();
    }
}

// ---------------------------------------------------------------------------
// Nodes: expressions

void CTreeNode::EvalCompare(std::uint32_t& type, SScriptValue& value)
{
    std::uint32_t leftType = DT_UNKNOWN, rightType = DT_UNKNOWN;
    SScriptValue left, right;
    if (m_pChild[0])
        m_pChild[0]->Eval(leftType, left);
    if (m_pChild[1])
        m_pChild[1]->Eval(rightType, right);
    // Operands that cannot be compared give no value and no type either: a
    // condition on the result records a mismatch, and an assignment of it
    // leaves its variable as it was.
    if (m_nType == EQUAL_EXPR || m_nType == NOTEQUAL_EXPR)
    {
        if (leftType != rightType)
            return;
        type = DT_BOOL;
        const bool equal = left == right;
        value.Set(equal == (m_nType == EQUAL_EXPR) ? "true" : "false");
        return;
    }
    // Ordered comparisons also need both values present.
    if (!left.Has() || !right.Has() || leftType != rightType)
        return;
    type = DT_BOOL; // from here on, even for types without an order
    int order;
    switch (leftType)
    {
    case DT_INT:
    {
        // Ints compare numerically, so 10 > 9. Strings compare with strcmp, so "10" < "9".
        const std::int32_t a = ScriptTextToInt(left.Text()), b = ScriptTextToInt(right.Text());
        order = a < b ? -1 : a > b ? 1 : 0;
        break;
    }
    case DT_CHAR: order = std::strcmp(left.Text(), right.Text()); break;
    case DT_FLOAT:
    {
        const double a = ScriptTextToFloat(left.Text()), b = ScriptTextToFloat(right.Text());
        order = a < b ? -1 : a > b ? 1 : 0;
        break;
    }
    default: return; // DT_BOOL, no value
    }
    bool result = false;
    switch (m_nType)
    {
    case GREATER_EXPR: result = order > 0; break;
    case LESS_EXPR: result = order < 0; break;
    case GREQ_EXPR: result = order >= 0; break;
    default: result = order <= 0; break;
    }
    value.Set(result ? "true" : "false");
}

// Under PLUS, two strings are joined. Two numbers are computed as 64-bit integers when both are
// ints, and as doubles otherwise.
void CTreeNode::EvalArith(std::uint32_t& type, SScriptValue& value)
{
    std::uint32_t leftType = DT_UNKNOWN, rightType = DT_UNKNOWN;
    SScriptValue left, right;
    if (m_pChild[0])
        m_pChild[0]->Eval(leftType, left);
    if (m_pChild[1])
        m_pChild[1]->Eval(rightType, right);
    const std::int32_t line = static_cast<std::int32_t>(m_nLine);
    type = leftType;
    if (m_nType == PLUS_EXPR && leftType == DT_CHAR && rightType == DT_CHAR)
    {
        char joined[2 * SScriptValue::kMaxLength + 1];
        std::snprintf(joined, sizeof(joined), "%s%s", left.Text(), right.Text());
        value.Set(joined); // cut to 63
        return;
    }
    if (!IsNumber(leftType) || !IsNumber(rightType))
        return; // the left type, no value
    if (leftType == DT_INT && rightType == DT_INT)
    {
        // 64-bit arithmetic, wrapped to 32 bits as the script's ints are.
        const std::int64_t a = ScriptTextToInt(left.Text()), b = ScriptTextToInt(right.Text());
        std::int64_t result = 0;
        switch (m_nType)
        {
        // 2147483647 + 1 gives 2147483648 in 64 bits, and the final cast wraps it to -2147483648.
        case PLUS_EXPR: result = a + b; break;
        case MINUS_EXPR: result = a - b; break;
        case MULTI_EXPR: result = a * b; break;
        // Division by zero is reported and gives 0. Integer division truncates toward zero, so -7
        // / 2 is -3.
        case DIV_EXPR:
            if (b == 0)
                AddScriptError(line, "Runtime error: division by zero");
            else
                result = a / b;
            break;
        default:
        {
            // 2 ^ 40 is clamped to 2147483647, and 2 ^ -1 gives 0.5, which truncates to 0.
            const double power = std::pow(static_cast<double>(a), static_cast<double>(b));
            // Out of range (or not a number) has no integer; keep the ends.
            if (std::isnan(power))
                result = 0;
            else if (power >= 2147483647.0)
                result = 2147483647;
            else if (power <= -2147483648.0)
                result = -2147483647 - 1;
            else
                result = static_cast<std::int64_t>(power);
            break;
        }
        }
        value.SetInt(static_cast<std::int32_t>(static_cast<std::uint32_t>(result)));
        type = DT_INT;
        return;
    }
    const double a = ScriptTextToFloat(left.Text()), b = ScriptTextToFloat(right.Text());
    double result = 0.0;
    switch (m_nType)
    {
    case PLUS_EXPR: result = a + b; break;
    case MINUS_EXPR: result = a - b; break;
    case MULTI_EXPR: result = a * b; break;
    case DIV_EXPR:
        if (b == 0.0)
            AddScriptError(line, "Runtime error: division by zero");
        else
            result = a / b;
        break;
    default: result = std::pow(a, b); break;
    }
    value.SetFloat(result);
    if (m_nType == PLUS_EXPR)
        type = rightType == DT_FLOAT ? DT_FLOAT : leftType;
    else
        type = DT_FLOAT;
}

// Writes the result through type and value. Cases with nothing to evaluate, and a refused nesting
// level, leave both untouched. Callers start them as DT_UNKNOWN and empty, so an aborted run
// yields no values.
void CTreeNode::Eval(std::uint32_t& type, SScriptValue& value)
{
    CCodeTree* tree = m_pTree;
    CNesting nesting(*tree, static_cast<std::int32_t>(m_nLine));
    if (!nesting.Ok())
        return;
    const std::int32_t line = static_cast<std::int32_t>(m_nLine);
    auto symbolValue = [&](const SScriptSymbol* symbol) {
        if (!symbol)
            return;
        type = symbol->m_nType;
        value = symbol->m_Value;
    };
    switch (m_nType)
    {
    case PARAM:
        if (m_pChild[0])
            m_pChild[0]->Eval(type, value);
        return;
    // The call runs for its side effects, and its symbol then holds the result that ExecProcCall
    // stored.
    case PROC_STMT:
        Exec();
        symbolValue(m_pSymbol);
        return;
    case OPERATOR_STMT:
        // ExecOper leaves the host function's result in the node's symbol, which is read back
        // here.
        ExecOper();
        symbolValue(m_pSymbol);
        return;
    case IDENT_EXPR: symbolValue(m_pSymbol); return;
    case STR_EXPR:
    case INT_EXPR:
    case FLOAT_EXPR:
        // A literal keeps its text in the symbol, but its type comes from the node type, not from
        // the symbol.
        if (m_pSymbol)
            value = m_pSymbol->m_Value;
        type = m_nType == STR_EXPR ? DT_CHAR : m_nType == INT_EXPR ? DT_INT : DT_FLOAT;
        return;
    case EQUAL_EXPR:
    case NOTEQUAL_EXPR:
    case GREATER_EXPR:
    case LESS_EXPR:
    case GREQ_EXPR:
    case LEEQ_EXPR: EvalCompare(type, value); return;
    case NOT_EXPR:
        // NOT gives true also when its operand has no usable type, because Test then returns
        // false.
        value.Set(m_pChild[0] && m_pChild[0]->Test() ? "false" : "true");
        type = DT_BOOL;
        return;
    case AND_EXPR:
    case OR_EXPR:
    {
        // Both sides are evaluated first: there is no short circuit.
        std::uint32_t leftType = DT_UNKNOWN, rightType = DT_UNKNOWN;
        SScriptValue left, right;
        if (m_pChild[0])
            m_pChild[0]->Eval(leftType, left);
        if (m_pChild[1])
            m_pChild[1]->Eval(rightType, right);
        bool result;
        if (m_nType == AND_EXPR)
            result = ScriptValueIsTrue(leftType, left, line) && ScriptValueIsTrue(rightType, right, line);
        else
            result = ScriptValueIsTrue(leftType, left, line) || ScriptValueIsTrue(rightType, right, line);
        value.Set(result ? "true" : "false");
        type = DT_BOOL;
        return;
    }
    case PLUS_EXPR:
    case MINUS_EXPR:
    case MULTI_EXPR:
    case DIV_EXPR:
    case POWER_EXPR: EvalArith(type, value); return;
    // Only ints are negated; any other type returns its own type with an empty value. Negation
    // wraps, so -(-2147483648) stays -2147483648.
    case UMINUS_EXPR:
    {
        std::uint32_t childType = DT_UNKNOWN;
        SScriptValue child;
        if (m_pChild[0])
            m_pChild[0]->Eval(childType, child);
        type = childType;
        if (childType == DT_INT)
            value.SetInt(static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(ScriptTextToInt(child.Text()))));
        return;
    }
    case BUILTIN_EXPR:
    {
        const SScriptSymbol* name = m_pChild[0] ? m_pChild[0]->m_pSymbol : nullptr;
        // The builtin is looked up by the text of the first child's symbol and always comes back
        // typed as a string.
        value.Set(GetBuiltInValue(name ? name->m_Value.Text() : "", line));
        type = DT_CHAR;
        return;
    }
    case CONCAT_EXPR:
    {
        std::string joined;
        for (CTreeNode* link = m_pChild[0]; CTreeNode* param = Element(link, PARAM); link = link->m_pChild[0])
        {
            std::uint32_t partType = DT_UNKNOWN;
            SScriptValue part;
            if (param->m_pChild[0])
                param->m_pChild[0]->Eval(partType, part);
            // Parts are added while the text is still under the maximum length, so the last part
            // may overshoot; Set cuts the whole text.
            if (joined.size() < SScriptValue::kMaxLength)
                joined += part.Text();
        }
        // The joined text is kept in a symbol the node owns, created on first use, so later
        // evaluations reuse the same holder.
        if (!m_pSymbol)
        {
            auto holder = std::make_unique<SScriptSymbol>();
            holder->m_nKind = IT_VAR;
            holder->m_nType = DT_CHAR;
            holder->m_nLine = line;
            SetPrivateSymbol(std::move(holder));
        }
        m_pSymbol->m_Value.Set(joined.c_str());
        value = m_pSymbol->m_Value;
        type = DT_CHAR;
        return;
    }
    case INT_STMT:
    case FLOAT_STMT:
    {
        std::uint32_t childType = DT_UNKNOWN;
        SScriptValue child;
        if (m_pChild[0])
            m_pChild[0]->Eval(childType, child);
        // A string goes through ScriptTextToInt for both targets, and a bool becomes "1" or "0".
        // Any other value passes on as its text under the new type.
        if (childType == DT_CHAR)
            value.SetInt(ScriptTextToInt(child.Text()));
        else if (childType == DT_BOOL)
            value.Set(strcasecmp(child.Text(), "true") == 0 ? "1" : "0");
        else
            value = child;
        type = m_nType == INT_STMT ? DT_INT : DT_FLOAT;
        return;
    }
    case CHAR_STMT:
    {
        std::uint32_t childType = DT_UNKNOWN;
        if (m_pChild[0])
            m_pChild[0]->Eval(childType, value);
        type = DT_CHAR;
        return;
    }
    case BOOL_STMT:
        value.Set(m_pChild[0] && m_pChild[0]->Test() ? "true" : "false");
        type = DT_BOOL;
        return;
    default:
        // Any other node gives the type and value of its first child's symbol, or nothing when
        // there is none.
        if (m_pChild[0])
            symbolValue(m_pChild[0]->m_pSymbol);
        return;
    }
}

// The first argument selects the host function by number, and up to five more are passed to it;
// arguments beyond six are not evaluated. A DT_CHAR symbol gets the string form and keeps its old
// value when the host returns no data. Any other symbol is made an int holding the int form's
// result.
void CTreeNode::ExecOper()
{
    XTRACE("CTreeNode::ExecOper");
    if (m_nType != OPERATOR_STMT)
    {
        AddScriptError(static_cast<std::int32_t>(m_nLine), "CTreeNode::ExecOper type error");
        return;
    }
    SScriptValue args[6];
    int count = 0;
    for (CTreeNode* link = m_pChild[0]; CTreeNode* param = Element(link, PARAM); link = link->m_pChild[0])
    {
        if (count == 6)
            break; // further arguments are dropped
        std::uint32_t type = DT_UNKNOWN;
        if (param->m_pChild[0])
            param->m_pChild[0]->Eval(type, args[count]);
        ++count;
    }
    const int number = ScriptTextToInt(args[0].Text());
    SUserFuncParams params;
    for (int i = 1; i < count; ++i)
        params.m_Params[i - 1] = args[i];
    // With no arguments at all, the number is parsed from an empty text and no parameters are
    // passed.
    params.m_nCount = count > 0 ? count - 1 : 0;
    if (m_pSymbol && m_pSymbol->m_nType == DT_CHAR)
    {
        const CXAnsiString result = m_pTree->UserFunc(number, params);
        if (result.GetData())
            m_pSymbol->m_Value.Set(result.GetData());
    }
    else
    {
        const int result = m_pTree->UserFuncInt(number, params);
        if (m_pSymbol)
        {
            m_pSymbol->m_nType = DT_INT;
            m_pSymbol->m_Value.SetInt(result);
        }
    }
}

// ---------------------------------------------------------------------------
// Nodes: static checks and the dump

std::uint32_t CTreeNode::StaticType() const
{
    // Gives a type without running anything. Literals, identifiers and calls use their symbol's
    // type, and comparisons and conversions use fixed types. Arithmetic follows its first child
    // down, so 2 * 1.5 is typed by the 2. The guard bounds the walk by the load depth limit.
    const CTreeNode* node = this;
    // The arithmetic nodes take the type of their first child, followed down.
    for (std::uint32_t guard = 0; node && guard <= CCodeTree::kMaxLoadDepth + 1; ++guard)
    {
        switch (node->m_nType)
        {
        case INT_STMT: return DT_INT;
        case FLOAT_STMT: return DT_FLOAT;
        case PROC_STMT:
        case OPERATOR_STMT:
        case IDENT_EXPR:
        case STR_EXPR:
        case INT_EXPR:
        case FLOAT_EXPR: return node->m_pSymbol ? node->m_pSymbol->m_nType : DT_UNKNOWN;
        case EQUAL_EXPR:
        case NOTEQUAL_EXPR:
        case GREATER_EXPR:
        case LESS_EXPR:
        case GREQ_EXPR:
        case LEEQ_EXPR:
        case NOT_EXPR:
        case AND_EXPR:
        case OR_EXPR:
        case BOOL_STMT: return DT_BOOL;
        case BUILTIN_EXPR:
        case CONCAT_EXPR:
        case CHAR_STMT: return DT_CHAR;
        case PLUS_EXPR:
        case MINUS_EXPR:
        case UMINUS_EXPR:
        case MULTI_EXPR:
        case DIV_EXPR:
        case POWER_EXPR: node = node->m_pChild[0]; break;
        default: return DT_UNKNOWN;
        }
    }
    return DT_UNKNOWN;
}

// Checks every node whatever was found before. The result reflects the global error count, which
// includes errors recorded before this call.
bool CTreeNode::Check()
{
    CCodeTree* tree = m_pTree;
    CNesting nesting(*tree, static_cast<std::int32_t>(m_nLine));
    if (!nesting.Ok())
        return false;
    const std::int32_t line = static_cast<std::int32_t>(m_nLine);
    // The symbol's line is compared with the use: a variable used on or before the line it names
    // counts as not declared.
    if (m_nType != VAR_DECL && m_pSymbol && m_pSymbol->m_nKind == IT_VAR && m_pSymbol->m_nLine >= line)
        AddScriptError(line, "Variable not declared [%s]", m_pSymbol->m_Name.Text());
    switch (m_nType)
    {
    case PROC_STMT:
        if (!m_pSymbol || !m_pSymbol->m_pDecl)
        {
            AddScriptError(line, "Procedure not declared");
            break;
        }
        {
            CTreeNode* formal = m_pSymbol->m_pDecl->m_pChild[0];
            for (CTreeNode* link = m_pChild[0]; CTreeNode* param = Element(link, PARAM); link = link->m_pChild[0])
            {
                CTreeNode* var = Element(formal, VAR_DECL);
                if (!var)
                {
                    AddScriptError(line, "Too many parameters");
                    break;
                }
                const std::uint32_t actualType = param->m_pChild[0] ? param->m_pChild[0]->StaticType() : DT_UNKNOWN;
                const std::uint32_t formalType = var->m_pSymbol ? var->m_pSymbol->m_nType : DT_UNKNOWN;
                // Int arguments are accepted for float parameters, and any other difference stops
                // the check of this call at the first bad argument. Fewer arguments than
                // parameters is not an error, in line with the defaults ExecProcCall fills in.
                if (actualType != formalType && !(actualType == DT_INT && formalType == DT_FLOAT))
                {
                    AddScriptError(line, "Proc param mismatch");
                    break;
                }
                formal = formal->m_pChild[0];
            }
        }
        break;
    case INC_STMT:
    case DEC_STMT:
        if (m_pSymbol && m_pSymbol->m_nType != DT_INT)
            AddScriptError(line, "Param mismatch");
        break;
    case ASSIGN_EXPR:
        if (m_pChild[0] && m_pSymbol && m_pChild[0]->StaticType() != m_pSymbol->m_nType)
            AddScriptError(line, "Type mismatch [%s]", m_pSymbol->m_Name.Text());
        break;
    default: break;
    }
    for (CTreeNode* child : m_pChild)
        if (child)
            child->Check();
    return GetScriptErrors().m_nCount == 0;
}

// STMT_LIST nodes are not printed and do not indent their children, so a chain of statements
// prints at one level. EMPTY_STMT is not printed either but still indents its children. Recursion
// stops past the load depth limit.
void CTreeNode::Dump(int depth) const
{
    int childDepth = depth + 1;
    if (m_nType == STMT_LIST)
        childDepth = depth;
    if (m_nType != STMT_LIST && m_nType != EMPTY_STMT)
    {
        std::printf("%*s", depth * 2, "");
        std::printf("T=%s C%d", GetNodeTypeName(m_nType), GetChildCount());
        if (m_pSymbol && m_pSymbol->m_Name.Has())
            std::printf(" N=%s", m_pSymbol->m_Name.Get());
        if (m_pSymbol && m_pSymbol->m_Value.Has())
            std::printf(" V=\"%s\"", m_pSymbol->m_Value.Get());
        std::printf(" line = %d\n", static_cast<int>(m_nLine));
    }
    if (depth > static_cast<int>(CCodeTree::kMaxLoadDepth))
        return;
    for (const CTreeNode* child : m_pChild)
        if (child)
            child->Dump(childDepth);
}

// ---------------------------------------------------------------------------
// The tree

CGuidKey CCodeTree::GetGUID() const
{
    CGuidKey key;
    // Built from the same two name parts on every call, so every tree reports the same key.
    MakeGuidKeyConcat(&key, "IGUID_", "ICodeTree");
    return key;
}

namespace
{
// The five argument texts of a host call: present ones as pointers, absent
// ones as null.
struct SArgPointers
{
    const char* p[5];
    explicit SArgPointers(const SUserFuncParams& params)
    {
        for (int i = 0; i < 5; ++i)
            p[i] = params.m_Params[i].Get();
    }
};
} // namespace

// Without a host script, string calls give an empty string here and int calls give 0 below.
CXAnsiString CCodeTree::UserFunc(int number, SUserFuncParams params)
{
    if (!m_pScript)
        return CXAnsiString();
    const SArgPointers a(params);
    return m_pScript->UserFunc(number, a.p[0], a.p[1], a.p[2], a.p[3], a.p[4], params.m_nCount);
}

int CCodeTree::UserFuncInt(int number, SUserFuncParams params)
{
    if (!m_pScript)
        return 0;
    const SArgPointers a(params);
    return m_pScript->UserFuncInt(number, a.p[0], a.p[1], a.p[2], a.p[3], a.p[4], params.m_nCount);
}

// Leaves m_bAborted, m_bReturned and m_loadError alone; BeginRun and LoadFromStream reset those.
void CCodeTree::Clear()
{
    m_pRoot = nullptr;
    m_Nodes.clear();
    m_Symbols.Clear();
    m_nNextNode = 0;
    m_nNesting = 0;
    m_Selector.Clear();
    m_ReturnValue.Clear();
}

CTreeNode* CCodeTree::NewNode(std::uint32_t type, std::uint32_t line, CTreeNode* c1, CTreeNode* c2, CTreeNode* c3)
{
    // Parents keep raw pointers into m_Nodes, so adding a node must not move the existing ones.
    CTreeNode& node = m_Nodes.emplace_back(this, type, c1, c2, c3);
    node.m_nLine = line;
    return &node;
}

SScriptSymbol* CCodeTree::ShareSymbol(std::unique_ptr<SScriptSymbol> symbol)
{
    SScriptSymbol* found = nullptr;
    // Constants merge by value and type, so two literal 5s of one type share one symbol. A
    // constant with no value falls through to the variable lookup.
    if (symbol->m_nKind == IT_CONST && symbol->m_Value.Has())
        found = m_Symbols.FindConst(symbol->m_Value.Get(), symbol->m_nType);
    else if (symbol->m_nKind == IT_PROC)
        // Procedures are shared among procedures of their name and area:
        // looked up among the variables, a call's symbol would never be the
        // one its declaration links, and no call would ever run.
        found = m_Symbols.FindKind(IT_PROC, symbol->m_Name.Get(), symbol->m_nArea);
    else
        // Everything else resolves among the variables only. A host call's
        // result holder so stays its own (a compiler may write them all with
        // one name), or is the variable it is named after: two calls never
        // share one holder and with it the first call's result type.
        found = m_Symbols.FindVar(symbol->m_Name.Get(), symbol->m_nArea, true);
    if (found)
        return found;
    // When nothing matches, the table takes ownership of the incoming symbol, and that symbol is
    // returned. On a match, the incoming one is destroyed with the unique_ptr.
    SScriptSymbol* added = symbol.release();
    m_Symbols.Add(added);
    return added;
}

CTreeNode* CCodeTree::TakeNode(CStreamReader& in)
{
    // The count read first bounds the records, so a stream with more child records than it counted
    // fails here instead of indexing past the array.
    if (m_nNextNode >= m_Nodes.size())
        in.Fail("child beyond the node count %u", static_cast<unsigned>(m_Nodes.size()));
    return &m_Nodes[m_nNextNode++];
}

// Nodes are created up front so child pointers can be handed out during the recursive read. A
// stream error leaves the tree empty, stores the reader's message in m_loadError and returns
// false. Other exceptions pass on to the caller.
bool CCodeTree::LoadFromStream(CMemStream& stream)
{
    XTRACE("CCodeTree::LoadFromStream");
    Clear();
    m_loadError.clear();
    CStreamReader in(stream, "code tree");
    try
    {
        // Each node record is at least its 6-byte header.
        const std::uint32_t count = in.Count(6, "node count");
        // An empty tree is refused, so a loaded tree always has a root.
        if (count == 0)
            in.Fail("no nodes");
        for (std::uint32_t i = 0; i < count; ++i)
            m_Nodes.emplace_back(this, NT_UNKNOWN);
        m_pRoot = TakeNode(in);
        m_pRoot->LoadFromStream(in, 0);
        return true;
    }
    catch (const CStreamError& error)
    {
        m_loadError = error.what();
        Clear();
        return false;
    }
}

void CCodeTree::SaveToStream(CMemStream& stream) const
{
    // The count is written first as a placeholder and patched once the records are known, then the
    // position goes back to the end. A tree without a root writes count 0, which LoadFromStream
    // refuses.
    const std::uint32_t start = stream.m_nPosition;
    WriteU32(stream, 0);
    const std::uint32_t written = m_pRoot ? m_pRoot->SaveToStream(stream) : 0;
    const std::uint32_t end = stream.m_nPosition;
    stream.m_nPosition = start;
    WriteU32(stream, written);
    stream.m_nPosition = end;
}

void CCodeTree::BeginRun()
{
    // A run started inside a run of this tree (the script runs one of its
    // own procedures, or itself, through the host) goes on at the depth it
    // was called from: counting from 0 again would wrap the count when the
    // outer run unwinds, and every later statement of that run would be
    // skipped as nested too deep.
    if (m_nNesting > 0) return;
    m_nNesting = 0;
    m_bAborted = false;
    m_bReturned = false;
}

bool CCodeTree::Execute()
{
    // Variables are reset before every run. Returns false without a root, or when the root stops,
    // as after a top-level return or an abort.
    m_Symbols.ResetVariables();
    BeginRun();
    return m_pRoot ? m_pRoot->Exec() : false;
}

bool CCodeTree::Check()
{
    // Check walks under CNesting too, so it needs the same fresh depth and abort state as a run.
    BeginRun();
    if (m_pRoot)
        m_pRoot->Check();
    return GetScriptErrors().m_nCount == 0;
}

void CCodeTree::Dump() const
{
    if (m_pRoot)
        m_pRoot->Dump(0);
}
