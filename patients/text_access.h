// Access to one counted-string member of a record type through plain
// function pointers, so that tables of fields of many capacities can name
// the record fields they show and edit.
#pragma once

#include <string_view>

#include "patients/counted_string.h"

namespace patients {

template <class Record>
struct TextAccess {
  TextRef (*edit)(Record&);                 // the field, to change in place
  std::string_view (*view)(const Record&);  // its value, to show
};

template <class MemberPointer>
struct MemberOf;
template <class Record, class Field>
struct MemberOf<Field Record::*> {
  using type = Record;
};

// TextOf<&Record::Field>: the access to that field.
template <auto Member>
inline constexpr TextAccess<typename MemberOf<decltype(Member)>::type> TextOf = {
    [](typename MemberOf<decltype(Member)>::type& record) { return (record.*Member).Ref(); },
    [](const typename MemberOf<decltype(Member)>::type& record) { return (record.*Member).View(); },
};

}  // namespace patients
