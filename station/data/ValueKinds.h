#pragma once
// Kinds of value a dataset field holds, told apart the same way by the datasets and their
// filters.

#include <QMetaType>
#include <QVariant>

namespace oxlet {

// A field with no value: SQL NULL, or nothing read yet.
inline bool IsNullValue(const QVariant& v)
{
    return !v.isValid() || v.isNull();
}

// Whole numbers; bool counts as one.
inline bool IsIntegerValue(const QVariant& v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

inline bool IsRealValue(const QVariant& v)
{
    return v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float;
}

inline bool IsNumericValue(const QVariant& v)
{
    return IsIntegerValue(v) || IsRealValue(v);
}

} // namespace oxlet
