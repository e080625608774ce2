#include "shell/menu_tree.h"

#include <algorithm>

namespace shell {
namespace {

// clang-format off
constexpr MenuTreeItem kTree[] = {
    {0, 1, "Accounting", 2, 1, {2, 6, 24, 9}, "View and update Patient Accounts here"},
    {1, 2, "View Patient Accounts", 1, 1, {2, 13, 23, 15}, "Allows you to View last TEN Patient Transactions"},
    {2, 3, "Individual Accounts", 1, 1, {}, "Uses SEARCH utility to find individual account to View"},
    {2, 4, "All Active Accounts", 2, 2, {}, "View All ACTIVE Accounts - Use \"A\" switch on Page 5 of Patient File"},
    {2, 5, "All Patient Accounts", 3, 1, {}, "View ALL Patient Accounts regardless of Active or Inactive Status"},
    {1, 6, "Post Patient Accounts", 2, 1, {2, 13, 23, 15}, "Perform Credit, Debit or Adjustments to Patient Accounts"},
    {2, 7, "Individual Accounts", 1, 1, {}, "Uses SEARCH utility to find Individual Account to Post Transactions"},
    {2, 8, "All Active Accounts", 2, 2, {}, "Post All ACTIVE Accounts - Use \"A\" switch on Page 5 of Patient File"},
    {2, 9, "All Patient Accounts", 3, 1, {}, "Post to ALL Patient Accounts regardless of Active or Inactive Status"},
    {1, 10, "Enter Treatment Dates", 3, 1, {2, 13, 23, 15}, "Enter Up To EIGHT Treatment Dates at a Time for Each Patient Account"},
    {2, 11, "Individual Accounts", 1, 1, {}, "Uses SEARCH Utility to find Individual Patient Account for Treatment Dates"},
    {2, 12, "All Active Accounts", 2, 2, {}, "Enter Up To EIGHT Treatment Dates for All Active Accounts"},
    {2, 13, "All Patient Accounts", 3, 1, {}, "Enter Up to EIGHT Treatment Dates for All Patients in Database"},
    {1, 14, "Make Activity Summary", 4, 1, {2, 13, 23, 15}, "This function has not yet been enabled in ZEB 4.0"},
    {2, 15, "Individual Accounts", 1, 1, {}, ""},
    {2, 16, "All Active Accounts", 2, 2, {}, ""},
    {2, 17, "All Patient Accounts", 3, 1, {}, ""},
    {0, 18, "Communications", 13, 1, {15, 6, 37, 8}, "Telecommunications - Electronic billing coming soon in ZEB Version 4.1"},
    {1, 19, "Telephone Autodialer", 1, 1, {}, "This function has not yet been enabled in ZEB 4.0"},
    {1, 20, "TElecommunications", 2, 2, {}, "Go ONLine with Built-in Telecommunications Program + Requires a Modem"},
    {1, 21, "BaCkground File Exchg", 3, 3, {}, "This function is not yet enabled in ZEB 4.0"},
    {0, 22, "Notes", 29, 1, {30, 6, 49, 6}, "Built in word processing for your clinical notes, etc."},
    {1, 23, "Patient Case Notes", 1, 1, {}, "Press Return & Then Enter a Filename <OR> Press Return Again for Listing"},
    {0, 24, "Patients", 36, 1, {37, 6, 54, 14}, "Loads patient database.  Add, delete, search for and edit patient files."},
    {1, 25, "Add New Patient", 1, 1, {}, "Add New Patient - First Print Out INTAKE FORM from Printing/EZ Office Forms"},
    {1, 26, "Delete A Patient", 2, 1, {}, "Delete Patient Record - USE CAREFULLY - Once it's gone, it's GONE."},
    {1, 27, "Modify A Patient", 3, 1, {}, "Allows EDITING individual Patient File - Use ARROW Keys to MOVE Highlight"},
    {1, 28, "Search & Modify", 4, 1, {}, "Uses SEARCH function to Find Patient File - Use ARROW Keys to Highlight File"},
    {1, 29, "Search & Delete", 5, 3, {}, "Uses SEARCH function to Find Patient File - USE CAUTIOUSLY!"},
    {1, 30, "Select Sort Key", 6, 2, {}, "This function is not yet enabled in ZEB 4.0"},
    {1, 31, "Show ONLY Filter", 7, 2, {}, "This function is not yet enabled in ZEB 4.0"},
    {1, 32, "Rebuild Database", 8, 1, {}, "After DELETING Patient Records, Use to Shrink Patient Database"},
    {1, 33, "Database Info", 9, 10, {}, "Use this function to get Size, Mode, and Workstation Information"},
    {0, 34, "PRinting", 45, 2, {48, 6, 67, 12}, "All printing functions.  Super bills, HCFA 1500, CHAMPUS, etc."},
    {1, 35, "Insurance Billings", 1, 1, {39, 16, 53, 19}, "Industry Standard Form Printed on Plain Paper - Dot Matrix or Laser"},
    {2, 36, "Standard Form", 1, 1, {59, 16, 75, 17}, ""},
    {3, 37, "Marked Patients", 1, 1, {}, ""},
    {3, 38, "Individuals", 2, 1, {}, ""},
    {2, 39, "CHAMPUS Form", 2, 2, {}, ""},
    {2, 40, "Custom Form", 3, 1, {59, 18, 75, 19}, ""},
    {3, 41, "Marked Patients", 1, 1, {}, ""},
    {3, 42, "All Patients", 2, 1, {}, ""},
    {2, 43, "HCFA-1500", 4, 3, {}, ""},
    {1, 44, "Generate Statement", 2, 1, {48, 16, 60, 17}, "Use to Print a Super Bill/Statement with Your Custom Letter Head"},
    {2, 45, "Super Bill", 1, 1, {48, 21, 64, 22}, ""},
    {3, 46, "Marked Patients", 1, 1, {}, ""},
    {3, 47, "Individuals", 2, 1, {}, ""},
    {2, 48, "Custom Form", 2, 1, {48, 21, 64, 22}, "Use the Utilities Menu to design your own custom form."},
    {3, 49, "Marked Patients", 1, 1, {}, ""},
    {3, 50, "All Patients", 2, 1, {}, ""},
    {1, 51, "Mailing Labels", 3, 1, {48, 16, 67, 18}, "Feature not yet enabled in ZEB 4.0"},
    {2, 52, "Entire Database", 1, 1, {}, ""},
    {2, 53, "Individual Patient", 2, 1, {}, ""},
    {2, 54, "Marked Accounts", 3, 1, {}, ""},
    {1, 55, "Phone Index Cards", 4, 1, {48, 16, 67, 18}, "Feature not yet enabled in ZEB 4.0"},
    {2, 56, "Entire Database", 1, 1, {}, ""},
    {2, 57, "Individual Patient", 2, 1, {}, ""},
    {2, 58, "Marked Patients", 3, 1, {}, ""},
    {1, 59, "EZ Office Forms", 5, 1, {48, 16, 66, 20}, ""},
    {2, 60, "Patient Intake", 1, 1, {}, "Prints out COMPLETE Intake Form - Collects ALL Pertinent Information"},
    {2, 61, "Release of Info", 2, 2, {}, "Uses Therapist Data File for Letter Head and other Vital Information"},
    {2, 62, "Referral Thanks", 3, 1, {}, ""},
    {2, 63, "Past Due Account", 4, 2, {}, ""},
    {2, 64, "Benefits Assigned", 5, 1, {}, ""},
    {1, 65, "Financial Reports", 6, 1, {48, 16, 66, 20}, ""},
    {2, 66, "Individual Report", 1, 1, {}, ""},
    {2, 67, "Weekly Summary", 2, 1, {}, "Remember to \"activate\" the INCLUDE IN REPORTS switch in the patient file"},
    {2, 68, "Monthly Summary", 3, 1, {}, ""},
    {2, 69, "Quarterly Report", 4, 1, {30, 19, 42, 22}, "Press return key to select a Quarter for reporting"},
    {3, 70, "1st Quarter", 1, 1, {}, ""},
    {3, 71, "2nd Quarter", 2, 1, {}, ""},
    {3, 72, "3rd Quarter", 3, 1, {}, ""},
    {3, 73, "4th Quarter", 4, 1, {}, ""},
    {2, 74, "Annual Summary", 5, 1, {}, ""},
    {1, 75, "Patient Case Notes", 7, 2, {}, "When prompted, enter the filename of patient to print - Turn Printer ON"},
    {0, 76, "Therapists", 54, 1, {56, 6, 75, 8}, "Load Therapist Database for Deleting, Editing & Creating ONE KEY Billing"},
    {1, 79, "Modify A Therapist", 1, 1, {}, ""},
    {1, 78, "Delete Therapist", 2, 1, {}, ""},
    {1, 80, "Rebuild Database", 3, 1, {}, ""},
    {0, 81, "Utils", 65, 1, {61, 6, 77, 8}, "Security, office forms, and custom form design."},
    {1, 82, "Design Billing", 1, 1, {}, "Function not yet enabled in ZEB 4.0"},
    {1, 83, "Drop to DOS", 2, 2, {}, "Access your Operating System - Press Return/Enter to Access"},
    {1, 84, "System Security", 3, 1, {61, 12, 73, 13}, "Function not yet enabled in ZEB 4.0"},
    {2, 85, "PassWords", 1, 1, {}, ""},
    {2, 86, "Audit Trail", 2, 1, {}, ""},
    {0, 87, "Exit", 71, 2, {34, 14, 49, 14}, "Leave ZEB Version 4.0 here"},
    {1, 88, "Return to Exit", 1, 1, {}, "End ZEB Version 4.0 and return to the operating system"},
};
// clang-format on

}  // namespace

std::span<const MenuTreeItem> MainMenuTree() {
  return kTree;
}

const MenuTreeItem* FindMenuItem(int key) {
  auto it = std::find_if(std::begin(kTree), std::end(kTree),
                         [key](const MenuTreeItem& item) { return item.key == key; });
  return it == std::end(kTree) ? nullptr : &*it;
}

}  // namespace shell
