#pragma once
// Filters of the datasets ("ID <= 7", "InUse=1 AND Location =3"), evaluated on the rows in
// memory. The text never reaches the server.
//
// Grammar (keywords in any case):
//   expr    := term { OR term }
//   term    := factor { AND factor }
//   factor  := NOT factor | "(" expr ")" | operand IS [NOT] NULL | operand op operand
//   op      := = | <> | != | < | <= | > | >=
//   operand := field name | [field name] | number | 'text' (quote doubled inside)
// A comparison with a null value is false. Numbers compare by value, texts exactly.

#include <QString>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace oxlet {

class TFilterExpression {
public:
    // Resolves a field name to its index, or -1 when the dataset has no such field.
    using FieldResolver = std::function<int(const QString&)>;

    // Throws EDatabaseError with the reason when the text is not a valid filter.
    static std::unique_ptr<TFilterExpression> Compile(const QString& text, const FieldResolver& resolve);
    virtual ~TFilterExpression() = default;

    virtual bool Matches(const QVector<QVariant>& row) const = 0;
};

// Compares two values as the datasets do: numbers by value, dates by time, texts exactly.
// Returns <0, 0, >0; nulls sort first.
int CompareFieldValues(const QVariant& a, const QVariant& b, bool caseInsensitive = false);

} // namespace oxlet
