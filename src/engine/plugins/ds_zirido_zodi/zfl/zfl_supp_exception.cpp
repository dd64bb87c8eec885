/*
 * Turns a numeric error code into the message of a CZflSuppException. The constructor hands the
 * code and extra text to ZflErrorText, which looks the code up in kCodeTexts and joins head, extra
 * text and tail; a code with no row gets a generic hexadecimal text. The result lands in the
 * inherited m_message, from which what() builds the full text.
 */
#include "zfl/zfl_supp_exception.h"

#include <cstdio>

namespace ZDAL::ZFL::GENERIC {

namespace {

// Texts of the codes whose message is a fixed head, the extra text and a fixed tail.
struct CodeText {
  uint32_t code;
  // No separator is added when the parts are joined, so spaces, quotes and brackets around the
  // extra text belong in head and tail.
  const char* head;
  const char* tail;
  // When false, extra text passed by the thrower is dropped: code 20 reads the same with or
  // without it.
  bool usesExtra;
};

// Codes are matched by value, not by index, so rows may stand in any order, but a second row with
// the same code would not be reached. Code 1 has an empty head and tail, which makes the extra
// text the whole message.
constexpr CodeText kCodeTexts[] = {
    {0, "Unknown error", "", false},
    {1, "", "", true},
    {2, "NULL pointer to be dereferenced", "", false},
    {3, "Read error from file ", "", true},
    {4, "Write error on file ", "", true},
    {5, "File ", " exists", true},
    {6, "File ", " does not exist", true},
    {7, "Directory ", " does not exist", true},
    {8, "'", "' is not a valid directory name", true},
    {9, "'", "' is not a valid drive name", true},
    {10, "'", "' is not a directory", true},
    {11, "Make directory '", "' failed", true},
    {12, "Cannot get information for file/directory '", "'.", true},
    {13, "Cannot get information for file/directory '",
     "' -- access denied.\nYou may not have sufficient rights for this file/directory.\n\n"
     "Please check your access rights with your system administrator.",
     true},
    {14, "Directory '", "' is not empty", true},
    {15, "File '", "' is too large", true},
    {16, "The variant passed to CBinary constructor is not of type VT_ARRAY|VT_UI1", "", false},
    {17, "The variant passed to CBinary constructor has data pointer NULL", "", false},
    {18, "The variant passed to CBinary constructor is not of dimension 1", "", false},
    {19, "The data of variant passed to CBinary constructor is not accessible", "", false},
    {20, "The data of the CBinary is not accessible", "", false},
    {21, "Reading from CBinaryReader out of bounds (", ")", true},
    {22, "Reading from CBinaryReader using an invalid storage alignment (32bit/64bit) (", ")", true},
    {23, "Inserting the item read from CBinaryReader into its collection failed (", ")", true},
    {24, "Provided position of the binary out of bounds (", ")", true},
    {25, "Reading wrong CMagicNumber from CBinaryReader (", ")", true},
    {26, "Calling AsString() on an uninitialized CVersionNumber", "", false},
    {27, "Calling AsLong() on an uninitialized CVersionNumber", "", false},
    {28, "Calling GetMajorNumber() on an uninitialized CVersionNumber", "", false},
    {29, "Calling GetMinorNumber() on an uninitialized CVersionNumber", "", false},
    {30, "Calling operator==() on an uninitialized CVersionNumber", "", false},
    {31, "Calling operator<<() on an uninitialized CVersionNumber", "", false},
    {32, "Reading wrong CVersionNumber from CBinaryReader (", ")", true},
    {33, "CRegistryHelper: Cannot connect to registry", "", false},
    {34, "CRegistryHelper: Cannot create key ", "", true},
    {35, "CRegistryHelper: Cannot open key ", "", true},
    {36, "CRegistryHelper: Cannot get value for key ", "", true},
    {37, "CRegistryHelper: Cannot set value for key", "", true},
    {38, "CCrypto: Cannot create a Crypto-API context (", ")", true},
    {39, "CCrypto: Cannot retrieve key from context (", ")", true},
    {40, "CCrypto: Cannot create key in context (", ")", true},
    {41, "CCrypto: Cannot create a key of type UNKNOWN (programming error)", "", false},
    {42, "CCrypto: Cannot decode key from passed data (", ")", true},
    {43, "CCrypto: Cannot export key (", ")", true},
    {44, "CCrypto: Cannot export an non-public key without encrypting it", "", false},
    {45, "CCrypto: Cannot encrypt data (", ")", true},
    {46, "CCrypto: Cannot decrypt data (", ")", true},
    {47, "CCrypto: Unsupported format for password: ", "", true},
    {48, "Interface: ", "", true},
    {49, "DateTime: Illegal values", "", true},
    {50, "DateTime: Illegal timezone", "", true},
    {51, "Using a CMagicNumber that is not initialized.", "", false},
    {52, "Cannot get disk free information for directory '", "'.", true},
};

}  // namespace

std::string ZflErrorText(uint32_t code, const std::string& extraText)
{
  for (const CodeText& entry : kCodeTexts) {
    if (entry.code != code) continue;
    // Code 5 with the extra text a.raw gives "File a.raw exists".
    return std::string(entry.head) + (entry.usesExtra ? extraText : std::string()) + entry.tail;
  }
  // The longest text, for an eight-digit code, is 46 characters plus the terminator, so 64 is
  // enough.
  char text[64];
  // The cast matches %lx, as uint32_t need not be unsigned long. Code 53 gives "Error code 0x35
  // without known error code".
  std::snprintf(text, sizeof text, "Error code 0x%lx without known error code", static_cast<unsigned long>(code));
  return text;
}

// The base's m_code is -1 whatever the ZFL code, so a handler that tells errors apart has to read
// m_zflErrorCode. With the default line of -1, what() leaves out line and file: code 20 gives
// "CZflSuppException::The data of the CBinary is not accessible".
CZflSuppException::CZflSuppException(uint32_t zflCode, const std::string& extraText, const std::string& file,
                                     int32_t line)
    : CZflException("CZflSuppException", -1, file, line), m_zflErrorCode(zflCode)
{
  // Set in the body because the base constructor takes no message.
  m_message = ZflErrorText(zflCode, extraText);
}

}  // namespace ZDAL::ZFL::GENERIC
