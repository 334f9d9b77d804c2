/*
 * Holds, as one constant table, the texts with which the worksheet functions are registered, and
 * counts how many texts a row carries. Helps that occur more than once are named constants, so one
 * edit reaches each row that uses the name. Constants and table are constexpr, so they are ready
 * before any start-up code runs. The include has to come before the table: its extern declaration
 * gives the constexpr object external linkage, which it would otherwise lack. Slots a row leaves
 * out are set to null by the aggregate initialisation, and RowTextCount relies on that to find the
 * row's end.
 */
#include "sheet/registration_table.h"

namespace {

// Help texts shared by several rows, kept exactly as the host shows them.
constexpr const char* kTheRange = "The range";
// Describes the first argument of MakeMatrix and MakeGrid, so it sits at index 9, counting from 0,
// right after the nine fixed texts. Resize takes Rows too but has its own wording, so an edit here
// leaves row 2 as it is.
constexpr const char* kNumberOfRows = "The number of rows";
// Has to follow kNumberOfRows in both rows that use the pair. Argument helps are matched to
// arguments by position alone: index 9 belongs to the first argument, index 10 to the second.
constexpr const char* kNumberOfColumns = "The number of columns";
// Fills indexes 9 to 28 of the MakeVector row, one copy for each of its 20 arguments: 9 + 20 = 29,
// so no slot is left. One more value would not fit kRegistrationSlots and the table would fail to
// compile. A test compares the last copy with a literal, so a new wording has to be entered there
// too.
constexpr const char* kVectorValue = "Optional. If not specified then not added to vector";
// Stands 18 times in the MakeMatrix row, after the helps for Rows and Columns: 9 + 2 + 18 = 29
// fills the row. The number of copies has to match [Val1] to [Val18] in the argument text. One
// copy fewer would leave a null last slot and cut the row to 28 texts, which the tests reject.
constexpr const char* kMatrixValue = "Optional. If not specified then not added to matrix";
// Second argument help of the six country rows, 13 to 18, at index 10 in each. The default it
// names is plain text: the table holds no default values, so rewording it does not change what a
// function does when the argument is left out.
constexpr const char* kCodeHandle =
    "Optional. Results handle with ResultsType=COUNTRYCODE. Defaults to ISO3166-1";
// Shared by rows 23 to 27, where Handle is the first argument. CreateObj, CloneObj, DeleteObjs,
// DisplayObj and ModifyObj word their handle help for their own action and do not follow an edit
// here.
constexpr const char* kNameOfObject = "Name of the object";
// Pairs with kNameOfObject at index 10 of the same five rows, as ObjectType follows Handle in
// their argument texts. The GetObj row is compared slot by slot in the tests, so rewording either
// constant also means changing the expected row 25.
constexpr const char* kTypeOfObject = "Type of the object";
// Alternates with kSubtableBody in CloneObj: five pairs at indexes 13 to 22, after four helps of
// the row's own. The names take the odd indexes. One text serves TableName through TableName5, so
// a wording with a number in it would not suit the other four.
constexpr const char* kSubtableName = "Optional. The name of a subtable";
// Takes the even indexes 14 to 22 of CloneObj, which puts the closing empty help at index 23. The
// compiler joins the two literals into one text, so the space before the first closing quote is
// what keeps "from" and "the" apart. HelpTextsVerbatim pins the wording through row 20.
constexpr const char* kSubtableBody =
    "Optional. The new body body of new subtable. If missing the subtable is removed from "
    "the object";
// Opens each of the four groups in the ModifyObj row, at indexes 12, 16, 20 and 24, after three
// helps of the row's own. A group lists table, column, row and values in the order of the argument
// text. The count checks look at how many helps there are, not at their order, so the order has to
// be kept by hand.
constexpr const char* kModifyTable =
    "Optional. The name of the subtable to modify. If not specified the body is modified";
// Second in a ModifyObj group, at indexes 13, 17, 21 and 25. It refers to TableName, so it makes
// sense only next to the help before it. The two joined literals come to 136 characters, within
// the 255 that the tests allow for one text.
constexpr const char* kModifyColumn =
    "Optional. If not given and TableName was specified, drops the whole subtable. Else "
    "modifies that property or column within the subtable.";
// Third in a ModifyObj group, at indexes 14, 18, 22 and 26. The -1 and 0 are words for the user;
// nothing in the table enforces them, so this text has to be kept in step with the function by
// hand.
constexpr const char* kModifyRow =
    "Optional. The row to start modifications at. Value -1 means to fill the column with the "
    "single value given. Defaults to 0.";
// Last in a ModifyObj group. The fourth copy lands at index 27 and leaves index 28 for the closing
// empty help: 9 + 3 + 4 * 4 + 1 = 29, a full row. A fifth group would therefore need a larger
// kRegistrationSlots.
constexpr const char* kModifyValues =
    "Optional. If not given, drops the column within the subtable. Else the table is modified "
    "using as many values as are given.";
// First argument help of rows 33 to 40 and 42 to 46. GetMortParams (row 41) and CreateScenarioMort
// (row 47) spell out their own handle texts, so searching for this name does not find every
// function that takes a mortality handle.
constexpr const char* kMortHandle = "The mort handle";
// For rows whose argument text has Age without brackets. SurvFrac and LifeExp take [Age] and carry
// their own optional wording. The index varies: 10 in DeathRate, but 11 in DyingProb, where Cause
// comes first.
constexpr const char* kAge = "The age.";
// Directly follows kAge in each row that uses it, matching Age,[AgeInterval] in the argument text.
// With the stated 1.0, an age of 40 means [40,41) in the notation of the function helps: 41 itself
// belongs to the next interval, so neighbouring intervals do not overlap.
constexpr const char* kAgeInterval = "Optional. The age interval. If not specified it defaults to 1.0";
// For rows 43 to 46, where Cause is required and comes before Age: this help takes index 10 and
// kAge index 11. Putting them in the order used by DeathRate would show each help against the
// other argument.
constexpr const char* kCauses = "A comma-separated list of cause-of-death codes";
// The bracketed [Cause] of rows 33 to 36, where it is the last argument: index 11 in SurvFrac,
// index 12 in the other three, which have AgeInterval before it. DeathDist takes [Cause] as well
// but has a longer text of its own.
constexpr const char* kOptionalCauses = "Optional. A comma-separated list of cause-of-death codes";
// Unlike the other shared texts, this one is a function help and goes to index 8, in rows 41, 50,
// 55 and 57. Each of these functions takes a single handle, so each row has 9 + 1 + 1 = 11 texts.
constexpr const char* kBuildParams = "Returns the buildmethod parameters";
// First argument help of rows 48 to 52. In GetFertParams it comes right after kBuildParams;
// swapping the two would keep the count at 11 texts but show the handle's help as that of the
// function.
constexpr const char* kFertHandle = "The fertility handle";
// Serves Number and TotalNumber. Births and GetPCurveParams use a literal in lower case, so
// replacing that literal with this constant would change a text that users see.
constexpr const char* kPCurveHandle = "The PCurve handle";
// First argument help of rows 56 to 58. Rows 59 to 61 take several migration objects at once and
// name each by its role, where one shared text would not tell them apart.
constexpr const char* kMigrationHandle = "The migration handle";
// Last argument help of NetReproRate and Births, at index 12 in the first and index 11 in the
// second, because NetReproRate has one argument more. The closing empty help follows it in both
// rows.
constexpr const char* kEpsilon =
    "Optional. Controls local accuracy of numerical integral. Defaults to 1.0e-6";
// Describes MultiYearHandle in two rows, at different places: third argument of
// CalibReturnMigration (index 11), second of CreateOneYearMig (index 10). The final period is part
// of the text that HelpTextsVerbatim compares for row 61.
constexpr const char* kMultiYearObject = "The multi-year migration object.";

}  // namespace

// Each row lists its texts only; the slots after them are null, which ends the row.
constexpr std::array<RegistrationRow, kRegistrationRows> kRegistrationTable = {{
    // 0
    {"xlOmbry", "R", "Ombry", "", "1", "Ombry", "", "", "Ombry version", ""},
    // 1-7: range utilities
    {"xlSort", "RRRR", "ColSort", "Range,[SortCol],[Ascend]", "1", "Ombry", "", "",
     "Sorts rows of a range by a specified colum.", kTheRange,
     "Optional. The column to sort by. Defaults to 1",
     "Optional. If <> 0 then sorts in ascending order, else if == 0 sorts descending. "
     "Defaults to 1",
     ""},
    {"xlResize", "RRRR", "Resize", "Range,Rows,Cols", "1", "Ombry", "", "",
     "Resizes an Excel range", kTheRange, "Number of rows", "Number of cols", ""},
    // Twenty argument helps fill the row to its last slot: no closing empty help.
    {"xlMakeVector", "RRRRRRRRRRRRRRRRRRRRR", "MakeVector",
     "[Val1],[Val2],[Val3],[Val4],[Val5],[Val6],[Val7],[Val8],[Val9],[Val10],[Val11],[Val12],"
     "[Val13],[Val14],[Val15],[Val16],[Val17],[Val18],[Val19],[Val20]",
     "1", "Ombry", "", "", "Makes a vector from a set of elements",
     kVectorValue, kVectorValue, kVectorValue, kVectorValue, kVectorValue,
     kVectorValue, kVectorValue, kVectorValue, kVectorValue, kVectorValue,
     kVectorValue, kVectorValue, kVectorValue, kVectorValue, kVectorValue,
     kVectorValue, kVectorValue, kVectorValue, kVectorValue, kVectorValue},
    {"xlMakeMatrix", "RRRRRRRRRRRRRRRRRRRRR", "MakeMatrix",
     "Rows,Columns,[Val1],[Val2],[Val3],[Val4],[Val5],[Val6],[Val7],[Val8],[Val9],[Val10],"
     "[Val11],[Val12],[Val13],[Val14],[Val15],[Val16],[Val17],[Val18]",
     "1", "Ombry", "", "", "Makes a matrix from a set of elements",
     kNumberOfRows, kNumberOfColumns,
     kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue,
     kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue,
     kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue, kMatrixValue},
    {"xlAppend", "RRRRR", "Append", "Range1,Range2,[Range3],[Range4]", "1", "Ombry", "", "",
     "Appends up to three range on to the end of a range.", "The starting range",
     "The range to append to the end of the starting range",
     "Optional. If specified then will be appended after Range2.",
     "Optional. If specified then will be appended after Range3.", ""},
    {"xlQVTranspose", "RR", "QVTranspose", "Range", "1", "Ombry", "", "",
     "Returns the transpose of a range.", kTheRange, ""},
    {"xlMakeGrid", "RRRR", "MakeGrid", "Rows,Columns,Range", "1", "Ombry", "", "",
     "Uses Range to make a Rows-by-Columns grid.", kNumberOfRows, kNumberOfColumns, kTheRange,
     ""},
    // 8-9: lists and labelled matrices
    {"xlMatrixToList", "RRRR", "MatrixToList", "RowLabels,ColumnLabels,Matrix", "1", "Ombry", "",
     "",
     "Constructs a list from a matrix with labelled rows and columns. The inverse of "
     "ListToMatrix",
     "The row labels", "The column labels", "The matrix", ""},
    {"xlListToMatrix", "RRRRR", "ListToMatrix", "RowLabels,ColumnLabels,Values,[LabelType]", "1",
     "Ombry", "", "",
     "Constructs a matrix from a lists of row labels, column labels and values. The inverse of "
     "MatrixToList",
     "The row labels", "The column labels", "The values",
     "Optional. The type of label. Can be 'NUMBER', 'DATE', 'STRING' or 'INTERVAL'. Defaults "
     "to 'NUMBER'.",
     ""},
    // 10-12: matrix filling and interpolation
    {"xlFillMatrix", "RRRRR", "FillMatrix", "XRange,YRange,Matrix,[InterpMethod]", "1", "Ombry",
     "", "", "Fills missing values in a matrix by 2D interpolation", "X values for each column",
     "Y values for each row", "The matrix",
     "Optional. The interpolation method. Can be 1, 2, or 3. Defaults to 1.", ""},
    {"xlInterpMatrixValue", "RRRRRRR", "InterpMatrixValue",
     "XRange,YRange,Matrix,XValue,YValue,[InterpMethod]", "1", "Ombry", "", "",
     "Interpolates from [XRange,YRange] to (XValue,YValue)", "The X range to interpolate from",
     "The Y range to interpolate from", "The matrix of values to interpolate from",
     "The X value to interpolate to", "The Y value to interpolate to",
     "Optional. The interpolation method. Defaults to 1", ""},
    {"xlMatrixInterp", "RRRR", "MatrixInterp", "YValue,XValue,Matrix", "1", "Ombry", "", "",
     "Interpolates a matrix to (XValue,YValue) using bilinear method",
     "The Y value to interpolate to", "The X value to interpolate to",
     "The matrix to interpolate from", ""},
    // 13-18: country codes
    {"xlCountryNumToAlpha3", "RRR", "CountryNumToAlpha3", "Numeric,[CodeHandle]", "1", "Ombry",
     "", "", "Given the numeric country code returns the corresponding 3-letter code",
     "The numeric country code", kCodeHandle, ""},
    {"xlCountryNumToAlpha2", "RRR", "CountryNumToAlpha2", "Numeric,[CodeHandle]", "1", "Ombry",
     "", "", "Given the numeric country code returns the corresponding 2-letter code",
     "The numeric country code", kCodeHandle, ""},
    {"xlCountryNumToName", "RRR", "CountryNumToName", "Numeric,[CodeHandle]", "1", "Ombry", "",
     "", "Given the numeric country code returns the corresponding country name",
     "The numeric country code", kCodeHandle, ""},
    {"xlCountryAlpha3ToNum", "RRR", "CountryAlpha3ToNum", "Alpha3,[CodeHandle]", "1", "Ombry",
     "", "", "Given the country code returns the corresponding numeric code",
     "The Alpha-3 country code", kCodeHandle, ""},
    {"xlCountryAlpha2ToNum", "RRR", "CountryAlpha2ToNum", "Alpha2,[CodeHandle]", "1", "Ombry",
     "", "", "Given the 2-letter country code returns the corresponding numeric code",
     "The Alpha-2 country code", kCodeHandle, ""},
    {"xlCountryNameToNum", "RRR", "CountryNameToNum", "Name,[CodeHandle]", "1", "Ombry", "", "",
     "Given the country code name returns the corresponding numeric code", "Country Name",
     kCodeHandle, ""},
    // 19-32: generic objects. Rows 19 and 30 end with their empty help in the last slot.
    {"xlCreateObj", "RRRRRRRRRRRRRRRRRRRR", "CreateObj",
     "Handle,ObjectType,BodyProps,BodyValues,[TableName],[TableCols],[TableValues],"
     "[TableName2],[TableCols2],[TableValues2],[TableName3],[TableCols3],[TableValues3],"
     "[TableName4],[TableCols4],[TableValues4],[TableName5],[TableCols5],[TableValues5]",
     "1", "Ombry", "", "", "Creates an object",
     "The name of the object to create", "The type of object to create",
     "A list of property names", "A matrix of property values",
     "Name of a table", "Columns names of the table", "Table values",
     "Name of a table 2", "Columns names of the table 2", "Table 2 values",
     "Name of a table 3", "Columns names of the table 3", "Table 3 values",
     "Name of a table 4", "Columns names of the table 4", "Table 4 values",
     "Name of a table 5", "Columns names of the table 5", "Table 5 values", ""},
    {"xlCloneObj", "RRRRRRRRRRRRRRR", "CloneObj",
     "[NewHandle],Handle,ObjectType,[Body],[TableName],[TableBody],[TableName2],[TableBody2],"
     "[TableName3],[TableBody3],[TableName4],[TableBody4],[TableName5],[TableBody5]",
     "1", "Ombry", "", "", "Duplicates an object with the option of adding subtables",
     "Name of the new object. Optional. Defaults to Handle", "Name of the object duplicated",
     "Type of the object duplicated", "Optional. The new body",
     kSubtableName, kSubtableBody, kSubtableName, kSubtableBody, kSubtableName, kSubtableBody,
     kSubtableName, kSubtableBody, kSubtableName, kSubtableBody, ""},
    {"xlDeleteObjs", "RRR", "DeleteObjs", "[Handles],ObjectType", "1", "Ombry", "", "",
     "Deletes objects from object pool",
     "The names of the objects to delete. If missing deletes all objects of specified type",
     "The type of objects to delete. If empty string then deletes all objectes", ""},
    {"xlDisplayObj", "RRR", "DisplayObj", "Handle,ObjectType", "1", "Ombry", "", "",
     "Displays an object", "The name of the object to display", "The type of object to display",
     ""},
    {"xlDisplayObjLabels", "RRRR", "DisplayObjLabels", "Handle,ObjectType,[TableName]", "1",
     "Ombry", "", "", "List property names in an objects body or subtable", kNameOfObject,
     kTypeOfObject,
     "Optional. If specified the function returns the subtables column headings. Otherwise "
     "return body property names",
     ""},
    {"xlDisplaySubtableNames", "RRR", "DisplaySubtableNames", "Handle,ObjectType", "1", "Ombry",
     "", "", "List names of the subtables in an object", kNameOfObject, kTypeOfObject, ""},
    // The one volatile function: the host recalculates it every time.
    {"xlGetObj", "RRR!", "GetObj", "Handle,ObjectType", "1", "Ombry", "", "",
     "Returns the handle and instance of an objet or an error message if the object does not "
     "exist. This function is volatile",
     kNameOfObject, kTypeOfObject, ""},
    {"xlGetObjInfo", "RRRRRRR", "GetObjInfo",
     "Handle,ObjectType,Property,[PropertyNumber],[ColumnName],[RowNumber]", "1", "Ombry", "",
     "", "Returns the value of a body property or a subtable column", kNameOfObject,
     kTypeOfObject, "Name of the body property or subtable",
     "Optional. Number of the property value. Defaults to 0 if not specified. If < 0 then "
     "returns the entire property value vector.",
     "Optional. The name of column of a subtable. If not specified the function will return a "
     "body property value",
     "Optional. Rownumber of the property in a subtable. Defaults to 0 if not specified. If <0 "
     "then returns the entire column vector.",
     ""},
    {"xlGridToObject", "RRRR", "GridToObject", "Handle,ObjectType,Grid", "1", "Ombry", "", "",
     "Creates and object from a grid", kNameOfObject, kTypeOfObject, "The grid", ""},
    {"xlListObjs", "RR", "ListObjs", "[ObjectType]", "1", "Ombry", "", "",
     "Lists all objects of specified type", "Optional. The type of the objects to display.", ""},
    {"xlLoadObjs", "RRRR", "LoadObjs", "[Handles],[TargetType],FileName", "1", "Ombry", "", "",
     "Loads objects from a file", "Optional. A regular expression for the handles to be loaded",
     "Optional. A regular expression for the types to be loaded.",
     "The full pathname of the file to load the objects from.", ""},
    {"xlModifyObj", "RRRRRRRRRRRRRRRRRRRR", "ModifyObj",
     "[NewHandle],Handle,ObjectType,[TableName],[ColName],[RowNum],[Vals],[TableName2],"
     "[ColName2],[RowNum2],[Vals2],[TableName3],[ColName3],[RowNum3],[Vals3],[TableName4],"
     "[ColName4],[RowNum4],[Vals4]",
     "1", "Ombry", "", "",
     "Modify property values of an object, with the option of creating a new object",
     "Optional. The name of the new object to create.", "The handle of the object to modify.",
     "The type of the object to modify.",
     kModifyTable, kModifyColumn, kModifyRow, kModifyValues,
     kModifyTable, kModifyColumn, kModifyRow, kModifyValues,
     kModifyTable, kModifyColumn, kModifyRow, kModifyValues,
     kModifyTable, kModifyColumn, kModifyRow, kModifyValues, ""},
    {"xlSaveObjs", "RRRRR", "SaveObjs", "Handles,ObjectTypes,FileName,[Append]", "1", "Ombry", "",
     "", "Saves object to a file.", "Handles to save to file",
     "Types of the objects. Single value or a vector with same lengths as Handles",
     "Name of the file to save to.",
     "Optional. A number. If =1 then objects are appended to the file if it already exists.. "
     "Defaults to 0.",
     ""},
    {"xlLoadObjsFromDataDirectory", "RR", "LoadObjsFromDataDirectory", "DataDirectory", "1",
     "Ombry", "", "", "Sets and loads objects in the data directory.", "The data directory", ""},
    // 33-47: mortality
    {"xlSurvFrac", "RRRR", "SurvFrac", "MortHandle,[Age],[Cause]", "1", "Ombry", "", "",
     "Returns the survival fraction for the supplied age.", kMortHandle,
     "Optional. The age. If not specified returns all nodes nodes, survival fraction and years "
     "lived used to build the curve.",
     kOptionalCauses, ""},
    {"xlDeathRate", "RRRRR", "DeathRate", "MortHandle,Age,[AgeInterval],[Cause]", "1", "Ombry",
     "", "", "Returns death rate for age interval [Age,Age+AgeInterval).", kMortHandle, kAge,
     kAgeInterval, kOptionalCauses, ""},
    {"xlDeaths", "RRRRR", "Deaths", "MortHandle,Age,[AgeInterval],[Cause]", "1", "Ombry", "", "",
     "Returns number of deaths in age interval [Age,Age+AgeInterval).", kMortHandle, kAge,
     kAgeInterval, kOptionalCauses, ""},
    {"xlDeathProb", "RRRRR", "DeathProb", "MortHandle,Age,[AgeInterval],[Cause]", "1", "Ombry",
     "", "", "Returns the death probability for age interval [Age,Age+AgeInterval).",
     kMortHandle, kAge, kAgeInterval, kOptionalCauses, ""},
    {"xlSurvProb", "RRRR", "SurvProb", "MortHandle,Age,[AgeInterval]", "1", "Ombry", "", "",
     "Returns the survival probability for age interval [Age,Age+AgeInterval).", kMortHandle,
     kAge, kAgeInterval, ""},
    {"xlYearsLived", "RRRR", "YearsLived", "MortHandle,Age,[AgeInterval]", "1", "Ombry", "", "",
     "Returns the person-years lived for age interval [Age,Age+AgeInterval).", kMortHandle, kAge,
     kAgeInterval, ""},
    {"xlYearsLivedAfter", "RRR", "YearsLivedAfter", "MortHandle,Age", "1", "Ombry", "", "",
     "Returns the person-years lived above Age.", kMortHandle, kAge, ""},
    {"xlLifeExp", "RRR", "LifeExp", "MortHandle,[Age]", "1", "Ombry", "", "",
     "Returns the expectation of life at Age.", kMortHandle,
     "Optional. The age. If not specified it defaults to 0.", ""},
    {"xlGetMortParams", "RR", "GetMortParams", "MortHandle", "1", "Ombry", "", "", kBuildParams,
     "The mortality handle", ""},
    {"xlDeathDist", "RRRR", "DeathDist", "MortHandle,Age,[Cause]", "1", "Ombry", "", "",
     "Returns the cumulative distribution function of death for the supplied age.", kMortHandle,
     kAge,
     "Optional. A comma-separated list of cause-of-death codes for cause-specific death "
     "distribution",
     ""},
    {"xlDyingProb", "RRRR", "DyingProb", "MortHandle,Cause,Age", "1", "Ombry", "", "",
     "Returns the eventually dying of a specified cause given alive at a given age.",
     kMortHandle, kCauses, kAge, ""},
    {"xlSDSurvFrac", "RRRR", "SDSurvFrac", "MortHandle,Cause,Age", "1", "Ombry", "", "",
     "Returns the single-decrement survival fraction.", kMortHandle, kCauses, kAge, ""},
    {"xlSDYearsLived", "RRRRR", "SDYearsLived", "MortHandle,Cause,Age,[AgeInterval]", "1",
     "Ombry", "", "",
     "Returns the single-decrement person-years lived for age interval "
     "[Age,Age+AgeInterval).",
     kMortHandle, kCauses, kAge, kAgeInterval, ""},
    {"xlSDYearsLivedAfter", "RRRR", "SDYearsLivedAfter", "MortHandle,Cause,Age", "1", "Ombry",
     "", "", "Returns the single-decrement person-years lived above Age.", kMortHandle, kCauses,
     kAge, ""},
    {"xlCreateScenarioMort", "RRRR", "CreateScenarioMort",
     "NewMortHandle,MortHandle,ScenarioHandle", "1", "Ombry", "", "",
     "Creates a mortaliy object by applying a scenario to an existing mortality",
     "The new mort handle", "The existing handle", "A results object specifying the scenario",
     ""},
    // 48-61: fertility, population and migration
    {"xlFertRate", "RRRR", "FertRate", "FertHandle,Age,[AgeInterval]", "1", "Ombry", "", "",
     "Returns the age-specific fertility rate for age interval [Age,Age+AgeInterval).",
     kFertHandle, kAge, kAgeInterval, ""},
    {"xlTotalFertRate", "RR", "TotalFertRate", "FertHandle", "1", "Ombry", "", "",
     "Returns the total (period) fertility rate.", kFertHandle, ""},
    {"xlGetFertParams", "RR", "GetFertParams", "FertHandle", "1", "Ombry", "", "", kBuildParams,
     kFertHandle, ""},
    {"xlNetReproRate", "RRRRR", "NetReproRate", "FertHandle,MortHandle,[SexRatio],[Epsilon]",
     "1", "Ombry", "", "", "Returns the Net Reproduction Rate", kFertHandle,
     "The female mortality handle", "Optional. The sex ratio. Defaults to 1.05", kEpsilon, ""},
    {"xlBirths", "RRRR", "Births", "FertHandle,PCurveHandle,[Epsilon]", "1", "Ombry", "", "",
     "Returns the number of biths per annum", kFertHandle, "The pcurve handle", kEpsilon, ""},
    {"xlNumber", "RRRR", "Number", "PCurveHandle,Age,[AgeInterval]", "1", "Ombry", "", "",
     "Returns the population number for age interval [Age,Age+AgeInterval).", kPCurveHandle,
     kAge, kAgeInterval, ""},
    {"xlTotalNumber", "RR", "TotalNumber", "PCurveHandle", "1", "Ombry", "", "",
     "Returns the total number in a population.", kPCurveHandle, ""},
    {"xlGetPCurveParams", "RR", "GetPCurveParams", "PCurveHandle", "1", "Ombry", "", "",
     kBuildParams, "The pcurve handle", ""},
    {"xlMigrationProb", "RRRRR", "MigrationProb", "MigrationHandle,Age,[AgeInterval],[ToPop]",
     "1", "Ombry", "", "",
     "Returns the migration probability for age interval [Age,Age+AgeInterval).",
     kMigrationHandle, kAge, kAgeInterval,
     "Optional. A comma-separated list of destination population codes", ""},
    {"xlGetMigrationParams", "RR", "GetMigrationParams", "MigrationHandle", "1", "Ombry", "", "",
     kBuildParams, kMigrationHandle, ""},
    {"xlMigrationRatio", "RRRRR", "MigrationRatio", "MigrationHandle,Age,[AgeInterval],ToPop",
     "1", "Ombry", "", "",
     "Returns the migration ratio for age interval [Age,Age+AgeInterval) and destination "
     "ToPop.",
     kMigrationHandle, kAge, kAgeInterval,
     "A comma-separated list of destination population codes", ""},
    {"xlCalibReturnMigration", "RRRRR", "CalibReturnMigration",
     "ReturnHandle,OneYearHandle,MultiYearHandle,[ExtraInfo]", "1", "Ombry", "", "",
     "Calibrates a return migration object implied by OneYearHandle and MultiYearHandle.",
     "The object to calibrate", "The one year migration object.", kMultiYearObject,
     "Optional. ExtraInfo string specifying calibration options. Defaults to the empty string",
     ""},
    {"xlMultiYearMigrationProb", "RRRRR", "MultiYearMigrationProb",
     "OneYearHandle,ReturnHandle,Age,[AgeInterval]", "1", "Ombry", "", "",
     "Returns the multi-year migration probability for age interval [Age,Age+AgeInterval) "
     "accounting for return migration.",
     "The out migration handle", "The return migration handle", kAge, kAgeInterval, ""},
    {"xlCreateOneYearMig", "RRRRR", "CreateOneYearMig",
     "OneYearHandle,MultiYearHandle,ReturnHandle,[ExtraInfo]", "1", "Ombry", "", "",
     "Creates a one-year migration object implied by MultiYearHandle and ReturnHandle.",
     "The object to create", kMultiYearObject, "The return migration object.",
     "Optional. ExtraInfo string specifying options. Defaults to the empty string", ""},
}};

// Walks from the front until it meets a null pointer or the end of the array, so the result lies
// between 0 and 29. An empty string is a text like any other and is counted: row 0 gives 10, its
// nine fixed texts (three of them empty) plus the closing empty help. GetObj gives 9 + 2 + 1 = 12.
std::size_t RowTextCount(const RegistrationRow& row) {
    std::size_t count = 0;
    // The size test has to come first. In a full row such as MakeVector no slot is null, so count
    // reaches 29, and reading row[29] would be out of bounds.
    while (count < row.size() && row[count] != nullptr) {
        // Advances over non-null slots alone, so on each pass every slot below count is known to
        // hold a text.
        ++count;
    }
    // The count is also the index of the first null slot, or the array size if there is none.
    // Callers can therefore read each slot below it as a C string. Texts placed after a gap are
    // not counted: {"a", "b", nullptr, "d"} gives 2.
    return count;
}
