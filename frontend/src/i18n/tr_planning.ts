// Turkish texts of the recurring, goal, gold, calendar, budget and activity screens: whole sections, merged into the catalogue.

export const planningTexts = {};
