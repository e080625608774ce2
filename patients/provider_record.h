// The record of PROVIDER, 318 bytes: one therapist, with the letterhead data
// of the forms and the three billing macros of the treatment pages' F1, F2
// and F3. Read and written field by field (layout.h).
//
//   offset  size  field
//        0     4  RecordStatus       LongInt
//        4    16  FirstName          CountedString(15)
//       20    16  LastName           CountedString(15)
//       36    11  Title              CountedString(10)
//       47    26  Address            CountedString(25)
//       73    16  City               CountedString(15)
//       89     3  State              CountedString(2)
//       92    11  ZipCode            CountedString(10)
//      103     3  ProvNum            CountedString(2); key 2
//      106    16  TaxId              CountedString(15)
//      122    16  EmployerIrsNumber  CountedString(15)
//      138    13  Telephone          CountedString(12)
//      151    11  LicenseNumber      CountedString(10)
//      162   156  Macros             3 x ProviderMacro of 52 bytes
#pragma once

#include <array>
#include <cstdint>

#include "patients/counted_string.h"
#include "patients/layout.h"

namespace patients {

// A billing macro, 52 bytes. The charges are kept as text.
struct ProviderMacro {
  CountedString<6> CodeType;
  CountedString<8> ServiceCode;
  CountedString<17> Service;
  CountedString<8> Location;
  CountedString<8> Charges;

  template <class Visit, class... R>
  static constexpr void Fields(Visit&& visit, R&... r) {
    visit("CodeType", r.CodeType...);
    visit("ServiceCode", r.ServiceCode...);
    visit("Service", r.Service...);
    visit("Location", r.Location...);
    visit("Charges", r.Charges...);
  }
};

struct ProviderRecord {
  int32_t RecordStatus = 0;
  CountedString<15> FirstName;
  CountedString<15> LastName;
  CountedString<10> Title;
  CountedString<25> Address;
  CountedString<15> City;
  CountedString<2> State;
  CountedString<10> ZipCode;
  CountedString<2> ProvNum;
  CountedString<15> TaxId;
  CountedString<15> EmployerIrsNumber;
  CountedString<12> Telephone;
  CountedString<10> LicenseNumber;
  std::array<ProviderMacro, 3> Macros;

  template <class Visit, class... R>
  static constexpr void Fields(Visit&& visit, R&... r) {
    visit("RecordStatus", r.RecordStatus...);
    visit("FirstName", r.FirstName...);
    visit("LastName", r.LastName...);
    visit("Title", r.Title...);
    visit("Address", r.Address...);
    visit("City", r.City...);
    visit("State", r.State...);
    visit("ZipCode", r.ZipCode...);
    visit("ProvNum", r.ProvNum...);
    visit("TaxId", r.TaxId...);
    visit("EmployerIrsNumber", r.EmployerIrsNumber...);
    visit("Telephone", r.Telephone...);
    visit("LicenseNumber", r.LicenseNumber...);
    visit("Macros", r.Macros...);
  }
};

static_assert(kRecordSize<ProviderRecord> == 318);
static_assert(kRecordSize<ProviderMacro> == 52);

// The signed-on provider's record, read by the treatment pages' macro keys,
// the welcome window, the statement, the release letter and the claim forms.
// All zero until a sign-on finds the provider.
extern ProviderRecord ActiveProvider;

}  // namespace patients
