#include "keyfile/status.h"

namespace keyfile {

bool IsamSuccess = true;
int16_t IsamError = 0;
int16_t DosErrorCode = 0;
uint8_t DosFunctionNumber = 0;
bool CriticalErrorFlag = false;
uint8_t WorkstationNumber = 0;

void ResetIsamStatus() {
  IsamSuccess = true;
  IsamError = 0;
  CriticalErrorFlag = false;
}

bool Fail(int16_t code) {
  IsamSuccess = false;
  IsamError = code;
  return false;
}

namespace {

struct Range {
  int16_t low, high;
};

// The classes are tested in this order; the first that holds wins, so 10110
// is a lock error although it lies in the fatal range 10010..10199.
constexpr Range kNotFound[] = {
    {9900, 9900}, {9903, 9903}, {10200, 10299}, {10410, 10410}, {10413, 10413}};
constexpr Range kLock[] = {{10110, 10110}, {10330, 10330}, {10332, 10332}, {10335, 10335},
                           {10355, 10355}, {10359, 10374}, {10380, 10389}, {10397, 10397}};
constexpr Range kUndone[] = {{10001, 10009}};
constexpr Range kFatal[] = {{9901, 9902},   {9904, 9910},   {10000, 10000}, {10010, 10199},
                            {10300, 10310}, {10315, 10315}, {10320, 10322}, {10340, 10342},
                            {10345, 10345}, {10356, 10357}, {10375, 10379}, {10390, 10390},
                            {10393, 10393}, {10396, 10396}, {10398, 10398}, {10411, 10412},
                            {10420, 10420}, {10425, 10425}, {10430, 10430}};

template <int N>
bool In(int16_t code, const Range (&ranges)[N]) {
  for (const Range& r : ranges) {
    if (code >= r.low && code <= r.high) return true;
  }
  return false;
}

}  // namespace

int16_t ErrorClassOf(int16_t code) {
  if (code == 0) return IsamClassOk;
  if (In(code, kNotFound)) return IsamClassNotFound;
  if (In(code, kLock)) return IsamClassLock;
  if (In(code, kUndone)) return IsamClassUndone;
  if (In(code, kFatal)) return IsamClassFatal;
  return IsamClassOther;
}

int16_t ErrorClass() {
  return ErrorClassOf(IsamError);
}

}  // namespace keyfile
