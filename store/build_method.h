// Build-method strings: the text of a "BuildMethod" property, a method name
// optionally followed by a colon and comma-separated extra-info elements.
// Every object kind parses its method string here.
#pragma once

#include <string>
#include <vector>

#include "store/property_value.h"

// Splits text into the method name (kept as written: not trimmed, case kept)
// and one element per comma-separated piece after the colon, each parsed
// whole as a PropertyValue (integer, else number, else a text between double
// quotes, else empty). "NAME" and "NAME:" give no elements.
//
// Colons and commas between double quotes belong to the element, so a
// quoted object handle with its counter ("Std:0") or a quoted list stays one
// element. Fails with "Problem parsing BuildMethod" for an empty text or
// more than one colon outside quotes; name and extraInfo are then untouched.
bool ParseBuildMethod(std::string text, std::string& name, std::vector<PropertyValue>& extraInfo,
                      std::string& error);

// Splits one extra-info element "KEY=value" into its upper-cased key and its
// value text. Anything but exactly one "=" fails with "Problem parsing extra
// info element:" followed by the element's text.
bool SplitExtraInfoElement(const PropertyValue& element, std::string& key, std::string& value,
                           std::string& error);
