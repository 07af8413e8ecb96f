/*
 * Turns a filter text into a tree of nodes and tests rows held in memory against it. Compile cuts
 * the text into tokens, Parser builds the tree by recursive descent with one method per precedence
 * level, and Matches then walks the tree for a row. Field names become row indexes while parsing,
 * so matching needs no lookup, but a tree fits only rows with the field order the resolver knew.
 * CompareFieldValues supplies the ordering under the comparisons and can be called on its own. A
 * malformed text throws EDatabaseError from Compile, before a row is tested.
 */
#include "data/FilterExpression.h"

#include "data/DatabaseError.h"
#include "data/ValueKinds.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <vector>

namespace oxlet {

namespace {

bool IsTemporal(const QVariant& v)
{
    const int id = v.metaType().id();
    return id == QMetaType::QDate || id == QMetaType::QDateTime || id == QMetaType::QTime;
}

template <typename T>
int Sign(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int CompareNumbers(const QVariant& a, const QVariant& b)
{
    const bool integral = a.metaType().id() != QMetaType::Double && a.metaType().id() != QMetaType::Float
                          && b.metaType().id() != QMetaType::Double && b.metaType().id() != QMetaType::Float;
    if (integral)
        return Sign(a.toLongLong(), b.toLongLong());
    return Sign(a.toDouble(), b.toDouble());
}

} // namespace

int CompareFieldValues(const QVariant& a, const QVariant& b, bool caseInsensitive)
{
    const bool aNull = a.isNull() || !a.isValid();
    const bool bNull = b.isNull() || !b.isValid();
    // Two nulls count as equal, which gives sorting a consistent order. Filters do not depend on
    // this rule: CompareNode deals with nulls before it calls here.
    if (aNull || bNull)
        return aNull == bNull ? 0 : (aNull ? -1 : 1);
    if (IsNumericValue(a) && IsNumericValue(b))
        return CompareNumbers(a, b);
    if (IsNumericValue(a) != IsNumericValue(b)) {
        // A number against a text: compare as numbers when the text is one.
        bool ok = false;
        const double other = (IsNumericValue(a) ? b : a).toString().trimmed().toDouble(&ok);
        // With the text "7" against the number 10, other is 7 and mine is 10, and the result is
        // -1; as texts "7" would sort after "10". The operands are swapped back so that the sign
        // still describes a against b. A text that is no number falls through to the text
        // comparison at the end.
        if (ok) {
            const double mine = (IsNumericValue(a) ? a : b).toDouble();
            return IsNumericValue(a) ? Sign(mine, other) : Sign(other, mine);
        }
    }
    if (IsTemporal(a) && IsTemporal(b)) {
        // Two times are compared directly, since a time alone has no date from which to make a
        // date-time. A date mixed with a date-time counts as midnight of its day.
        if (a.metaType().id() == QMetaType::QTime && b.metaType().id() == QMetaType::QTime)
            return Sign(a.toTime(), b.toTime());
        return Sign(a.toDateTime(), b.toDateTime());
    }
    // Raw bytes are compared as they are; the text path below would decode them first.
    if (a.metaType().id() == QMetaType::QByteArray && b.metaType().id() == QMetaType::QByteArray)
        return Sign(a.toByteArray(), b.toByteArray());
    // A date against a text constant of a filter also ends here. QVariant writes dates in ISO
    // form, year first, so text order equals date order as long as the constant is written the
    // same way.
    const int c =
        QString::compare(a.toString(), b.toString(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

namespace {

enum class TokenKind { Name, Number, Text, Op, LParen, RParen, End };

struct Token {
    TokenKind kind;
    QString text;
};

// The two-argument arg() fills both places in one pass, so a "%2" inside the filter text itself is
// not replaced. Being noreturn, it lets ParseOperand end in a failing branch without a return
// value.
[[noreturn]] void Fail(const QString& filter, const QString& why)
{
    throw EDatabaseError(QStringLiteral("invalid filter \"%1\": %2").arg(filter, why));
}

// Splits the text from left to right and closes the list with an End token, which the parser
// relies on to stop. Keywords are not told apart here: AND, OR, NOT, IS and NULL come out as Name
// tokens, and Parser recognises them by position.
std::vector<Token> Tokenize(const QString& s)
{
    std::vector<Token> tokens;
    int i = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('(')) {
            tokens.push_back({TokenKind::LParen, QStringLiteral("(")});
            ++i;
        } else if (c == QLatin1Char(')')) {
            tokens.push_back({TokenKind::RParen, QStringLiteral(")")});
            ++i;
        } else if (c == QLatin1Char('\'')) {
            QString text;
            ++i;
            bool closed = false;
            while (i < s.size()) {
                if (s[i] == QLatin1Char('\'')) {
                    // A doubled quote stands for one quote inside the text and does not end it:
                    // 'it''s' yields it's.
                    if (i + 1 < s.size() && s[i + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        i += 2;
                        continue;
                    }
                    closed = true;
                    ++i;
                    break;
                }
                text += s[i++];
            }
            if (!closed)
                Fail(s, QStringLiteral("unterminated text"));
            tokens.push_back({TokenKind::Text, text});
        } else if (c == QLatin1Char('[')) {
            const int end = s.indexOf(QLatin1Char(']'), i);
            if (end < 0)
                Fail(s, QStringLiteral("unterminated field name"));
            // The name is taken exactly as written between the brackets, spaces included, so this
            // form reaches fields whose names contain characters that the plain form below stops
            // at.
            tokens.push_back({TokenKind::Name, s.mid(i + 1, end - i - 1)});
            i = end + 1;
        } else if (c.isDigit()
                   || ((c == QLatin1Char('-') || c == QLatin1Char('+') || c == QLatin1Char('.')) && i + 1 < s.size()
                       && (s[i + 1].isDigit() || s[i + 1] == QLatin1Char('.')))) {
            // A sign belongs to the number, as there is no arithmetic: "ID>-5" gives ID, > and -5.
            // Digits and points are only collected here; a run such as "1.2.3" is rejected later,
            // when ParseOperand converts it.
            int end = i + 1;
            while (end < s.size() && (s[end].isDigit() || s[end] == QLatin1Char('.')))
                ++end;
            tokens.push_back({TokenKind::Number, s.mid(i, end - i)});
            i = end;
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int end = i + 1;
            while (end < s.size() && (s[end].isLetterOrNumber() || s[end] == QLatin1Char('_')))
                ++end;
            tokens.push_back({TokenKind::Name, s.mid(i, end - i)});
            i = end;
        } else if (c == QLatin1Char('<') || c == QLatin1Char('>') || c == QLatin1Char('=') || c == QLatin1Char('!')) {
            QString op(c);
            // The second character is looked at first, so that "<=" and "<>" become one operator
            // and not two.
            if (i + 1 < s.size()
                && (s[i + 1] == QLatin1Char('=') || (c == QLatin1Char('<') && s[i + 1] == QLatin1Char('>'))))
                op += s[i + 1];
            if (op == QLatin1String("!"))
                Fail(s, QStringLiteral("unknown operator '!'"));
            tokens.push_back({TokenKind::Op, op});
            i += op.size();
        } else {
            Fail(s, QStringLiteral("unexpected character '%1'").arg(c));
        }
    }
    tokens.push_back({TokenKind::End, {}});
    return tokens;
}

// One side of a comparison: a field looked up in each row, or a constant fixed at parse time. A
// row shorter than the index yields an invalid QVariant, which the nodes treat as null.
struct Operand {
    int field = -1; // index into the row, or -1 for a constant
    QVariant constant;
    QVariant Value(const QVector<QVariant>& row) const
    {
        return field >= 0 ? (field < row.size() ? row[field] : QVariant()) : constant;
    }
};

class Node : public TFilterExpression {};

class AndNode final : public Node {
public:
    AndNode(std::unique_ptr<Node> l, std::unique_ptr<Node> r) : l_(std::move(l)), r_(std::move(r)) {}
    bool Matches(const QVector<QVariant>& row) const override { return l_->Matches(row) && r_->Matches(row); }

private:
    std::unique_ptr<Node> l_, r_;
};

class OrNode final : public Node {
public:
    OrNode(std::unique_ptr<Node> l, std::unique_ptr<Node> r) : l_(std::move(l)), r_(std::move(r)) {}
    bool Matches(const QVector<QVariant>& row) const override { return l_->Matches(row) || r_->Matches(row); }

private:
    std::unique_ptr<Node> l_, r_;
};

// Logic here has two values, not SQL's three. A comparison with null is false, so NOT makes it
// true: "NOT ID = 7" keeps a row whose ID is null, while "ID <> 7" drops it.
class NotNode final : public Node {
public:
    explicit NotNode(std::unique_ptr<Node> n) : n_(std::move(n)) {}
    bool Matches(const QVector<QVariant>& row) const override { return !n_->Matches(row); }

private:
    std::unique_ptr<Node> n_;
};

class IsNullNode final : public Node {
public:
    IsNullNode(Operand o, bool negate) : o_(std::move(o)), negate_(negate) {}
    bool Matches(const QVector<QVariant>& row) const override
    {
        const QVariant v = o_.Value(row);
        // The null test is flipped by negate_: for a null value, IS NULL gives true != false, so
        // true, and IS NOT NULL gives true != true, so false.
        return (v.isNull() || !v.isValid()) != negate_;
    }

private:
    Operand o_;
    bool negate_;
};

class CompareNode final : public Node {
public:
    CompareNode(Operand l, QString op, Operand r) : l_(std::move(l)), op_(std::move(op)), r_(std::move(r)) {}
    bool Matches(const QVector<QVariant>& row) const override
    {
        const QVariant a = l_.Value(row);
        const QVariant b = r_.Value(row);
        // Nulls must be caught before the comparison, because CompareFieldValues sorts them first
        // and "ID < 5" would otherwise accept a row without an ID.
        if (a.isNull() || !a.isValid() || b.isNull() || !b.isValid())
            return false;
        const int c = CompareFieldValues(a, b);
        if (op_ == QLatin1String("="))
            return c == 0;
        if (op_ == QLatin1String("<>") || op_ == QLatin1String("!="))
            return c != 0;
        if (op_ == QLatin1String("<"))
            return c < 0;
        if (op_ == QLatin1String("<="))
            return c <= 0;
        if (op_ == QLatin1String(">"))
            return c > 0;
        return c >= 0; // ">="
    }

private:
    Operand l_;
    QString op_;
    Operand r_;
};

// Each level calls the next tighter one: Expr handles OR, Term AND, Factor NOT, parentheses and
// comparisons. "A=1 OR B=2 AND C=3" therefore becomes OR(A=1, AND(B=2, C=3)). A parser serves one
// text, since pos_ only moves forward.
class Parser {
public:
    Parser(const QString& text, std::vector<Token> tokens, const TFilterExpression::FieldResolver& resolve)
        : text_(text), tokens_(std::move(tokens)), resolve_(resolve)
    {
    }

    std::unique_ptr<Node> Parse()
    {
        auto node = Expr();
        // Expr stops at the first token it cannot use; without this check "ID=7 8" would pass as
        // "ID=7".
        if (Peek().kind != TokenKind::End)
            Fail(text_, QStringLiteral("unexpected '%1'").arg(Peek().text));
        return node;
    }

private:
    const Token& Peek() const { return tokens_[pos_]; }
    // Must not be followed by another Peek or Take once it has consumed End, as pos_ is then past
    // the list. The places that can consume End throw straight away.
    const Token& Take() { return tokens_[pos_++]; }
    bool IsKeyword(const char* word) const
    {
        return Peek().kind == TokenKind::Name && Peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<Node> Expr()
    {
        auto left = Term();
        while (IsKeyword("OR")) {
            Take();
            // std::move only casts here; left is emptied when the new node is constructed, after
            // Term has returned. The loop nests to the left, so conditions are tested in the order
            // written.
            left = std::make_unique<OrNode>(std::move(left), Term());
        }
        return left;
    }

    std::unique_ptr<Node> Term()
    {
        auto left = Factor();
        while (IsKeyword("AND")) {
            Take();
            left = std::make_unique<AndNode>(std::move(left), Factor());
        }
        return left;
    }

    std::unique_ptr<Node> Factor()
    {
        if (IsKeyword("NOT")) {
            Take();
            // Recursing into Factor and not Expr makes NOT bind tighter than AND: "NOT A=1 AND
            // B=2" negates only A=1.
            return std::make_unique<NotNode>(Factor());
        }
        if (Peek().kind == TokenKind::LParen) {
            Take();
            auto inner = Expr();
            if (Take().kind != TokenKind::RParen)
                Fail(text_, QStringLiteral("missing ')'"));
            return inner;
        }
        Operand left = ParseOperand();
        if (IsKeyword("IS")) {
            Take();
            bool negate = false;
            if (IsKeyword("NOT")) {
                Take();
                negate = true;
            }
            if (!IsKeyword("NULL"))
                Fail(text_, QStringLiteral("expected NULL after IS"));
            Take();
            return std::make_unique<IsNullNode>(std::move(left), negate);
        }
        if (Peek().kind != TokenKind::Op)
            Fail(text_, QStringLiteral("expected a comparison"));
        const QString op = Take().text;
        Operand right = ParseOperand();
        return std::make_unique<CompareNode>(std::move(left), op, std::move(right));
    }

    Operand ParseOperand()
    {
        const Token token = Take();
        Operand operand;
        switch (token.kind) {
        case TokenKind::Number: {
            bool ok = false;
            // Whole numbers are tried first to stay exact. "7" becomes an integer, while "7.5" and
            // whole numbers beyond 64 bits fall back to double.
            const qlonglong whole = token.text.toLongLong(&ok);
            if (ok) {
                operand.constant = whole;
            } else {
                const double real = token.text.toDouble(&ok);
                if (!ok)
                    Fail(text_, QStringLiteral("bad number '%1'").arg(token.text));
                operand.constant = real;
            }
            return operand;
        }
        case TokenKind::Text:
            operand.constant = token.text;
            return operand;
        case TokenKind::Name: {
            operand.field = resolve_(token.text);
            if (operand.field < 0)
                throw EDatabaseError(
                    QStringLiteral("invalid filter \"%1\": field '%2' not found").arg(text_, token.text));
            return operand;
        }
        default:
            Fail(text_, token.kind == TokenKind::End ? QStringLiteral("unexpected end")
                                                     : QStringLiteral("unexpected '%1'").arg(token.text));
        }
    }

    QString text_;
    std::vector<Token> tokens_;
    // Only a reference, so the resolver must outlive the parser. That holds in Compile, where the
    // parser is local, and the finished tree keeps indexes, not the resolver.
    const TFilterExpression::FieldResolver& resolve_;
    size_t pos_ = 0;
};

} // namespace

// A blank text gives a null pointer, not a node that matches everything, so callers must check for
// it before calling Matches.
std::unique_ptr<TFilterExpression> TFilterExpression::Compile(const QString& text, const FieldResolver& resolve)
{
    if (text.trimmed().isEmpty())
        return nullptr;
    Parser parser(text, Tokenize(text), resolve);
    return parser.Parse();
}

} // namespace oxlet
