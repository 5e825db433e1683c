// Back-end replies of the planning screens shared by their tests.

/** One date of a recurring plan, as get_occurrence and get_recurring answer it. */
export const occurrenceReply = (dueDate: string, state: string, extra: Record<string, unknown> = {}) => ({
  recurringId: 1,
  dueDate,
  name: "Kira",
  income: false,
  amount: "150000",
  amountText: "1.500,00",
  accountId: 1,
  customAmount: false,
  state,
  entryId: null,
  entryDate: null,
  daysLeft: 0,
  autoPost: false,
  blocked: null,
  ...extra,
});
