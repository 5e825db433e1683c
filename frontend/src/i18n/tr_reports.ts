// Turkish texts of the reports screen: whole sections, merged into the catalogue.

export const reportsTexts = {};
