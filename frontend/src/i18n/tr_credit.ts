// Turkish texts of the debt, loan and card screens: whole sections, merged into the catalogue.

export const creditTexts = {};
