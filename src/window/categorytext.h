#pragma once
#include <QString>

#include "categories/addedfolders.h"
#include "categories/categoryfolders.h"

// Why 新建 made no category folder of the name the user typed, in one sentence.
QString CategoryFailureText(const CategoryFailure& failure, const QString& name);

// Why a folder chosen or dropped (shown as path) was not taken in as a category.
QString AddFailureText(const AddFailure& failure, const QString& path);

// Why an added folder (listed as name) is still on the list.
QString RemoveFailureText(const RemoveFailure& failure, const QString& name);

// That the added folder name left the list, and that the folder at target and its music stay.
QString RemovedText(const QString& name, const QString& target);

// What a list of category folders says while it has none.
QString NoCategoriesText();

// A category's row: its name, and when it cannot be used now, why in a word.
QString CategoryRowText(const Category& category);

// Why an added folder whose disk is gone was not searched, or not copied into.
QString UnavailableCategoryText(const Category& category, bool copy);

// Why nothing was copied into an added folder whose disk does not answer.
QString NotAnsweringCategoryText(const Category& category);
