#pragma once
// The remembered class names and thresholds of the slope-position and
// landform tools, addressed by family and number: the extension keeps them
// as separate properties (Slope4Name1 ... Slope4Name4, Slope6SplitC, ...),
// the dialogs walk them in loops.

#include <string>

namespace quarnel {

class clsExtension;

enum class ClassFamily { Slope3, Slope4, Slope6, Landform10 };

// 3, 4, 6 or 10.
int ClassCount(ClassFamily family);

// Class k counts from 1; a number the family does not have raises error 9.
std::string StoredClassName(const clsExtension& ext, ClassFamily family, int k);
void StoreClassName(clsExtension& ext, ClassFamily family, int k, const std::string& name);

// Thresholds by their letter: 'A' to 'D' for TPI, 'S' for slope. A letter
// the family does not remember raises error 9.
double StoredSplit(const clsExtension& ext, ClassFamily family, char marker);
void StoreSplit(clsExtension& ext, ClassFamily family, char marker, double value);

}  // namespace quarnel
