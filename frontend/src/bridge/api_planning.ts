// Typed calls and reply shapes of the planning screens: recurring items and their due dates, goals, gold, the calendar and activities.
import { callCommand } from "./call";
import type { FrequencyUnit, VatInput } from "./api_ledger_a";
import type { PostingReply } from "./shapes";

export type RecurringStatus = "ACTIVE" | "PAUSED" | "ENDED" | "FINISHED";
export type OccurrenceState = "DONE" | "CANCELLED" | "SKIPPED" | "OVERDUE" | "DUE" | "UPCOMING";

export interface RecurringView {
  id: number;
  income: boolean;
  name: string;
  amount: string;
  amountText: string;
  categoryId: number;
  category: string;
  accountId: number;
  account: string;
  unit: FrequencyUnit;
  every: number;
  endDate: string | null;
  autoPost: boolean;
  note: string | null;
  partyId: number | null;
  vatRatePercent: string | null;
  vatIncluded: boolean;
  vatDeductible: boolean;
  activityId: number | null;
  status: RecurringStatus;
  nextDate: string | null;
  nextAmount: string;
  dueCount: number;
  overdue: boolean;
  blocked: string | null;
}

export interface OccurrenceView {
  recurringId: number;
  dueDate: string;
  name: string;
  income: boolean;
  amount: string;
  amountText: string;
  accountId: number;
  customAmount: boolean;
  state: OccurrenceState;
  entryId: number | null;
  entryDate: string | null;
  daysLeft: number;
  autoPost: boolean;
  blocked: string | null;
}

export interface RecurringDetail {
  item: RecurringView;
  open: OccurrenceView[];
  history: OccurrenceView[];
}

export interface RecurringInput {
  income: boolean;
  name: string;
  amount: string;
  categoryId: number;
  accountId: number;
  unit: FrequencyUnit;
  every: number;
  startDate: string;
  endDate: string | null;
  autoPost: boolean;
  note: string | null;
  partyId: number | null;
  activityId: number | null;
  vat: VatInput | null;
}

export interface OccurrenceConfirm {
  dueDate: string;
  amount: string;
  date: string;
  accountId: number;
  idempotencyKey: string;
}

export type StatusAction = "PAUSE" | "RESUME" | "END";

export interface GoalView {
  id: number;
  name: string;
  target: string;
  targetText: string;
  targetDate: string | null;
  accountId: number;
  account: string;
  saved: string;
  remaining: string;
  percent: number;
  reached: boolean;
  daysLeft: number | null;
}

export interface GoalInput {
  name: string;
  target: string;
  targetDate: string | null;
  accountId: number | null;
}

export interface GoldType {
  code: string;
  name: string;
  symbol: string;
  custom: boolean;
}

export interface GoldHolding {
  code: string;
  name: string;
  symbol: string;
  quantityText: string;
  cost: string;
  priceText: string | null;
  priceDate: string | null;
  priceStale: boolean;
  value: string | null;
  unrealized: string | null;
}

export interface GoldMove {
  id: number;
  date: string;
  name: string;
  buy: boolean;
  quantityText: string;
  symbol: string;
  amount: string;
  realized: string | null;
}

export interface GoldView {
  currency: string;
  types: GoldType[];
  holdings: GoldHolding[];
  totalCost: string;
  totalValue: string | null;
  totalUnrealized: string | null;
  realizedTotal: string;
  moves: GoldMove[];
}

export interface GoldTrade {
  unit: string;
  quantity: string;
  total: string;
  accountId: number;
  date: string;
}

export type CalendarKind = "RECEIVABLE" | "PAYABLE" | "LOAN" | "CARD" | "RECURRING_INCOME" | "RECURRING_EXPENSE";

export interface PlanItem {
  kind: CalendarKind;
  id: number;
  partId: number | null;
  title: string;
  date: string;
  amount: string;
  amountText: string;
  daysLeft: number;
  overdue: boolean;
  inflow: boolean;
  autoPost: boolean;
  blocked: string | null;
  provisional: boolean;
}

export interface CalendarView {
  currency: string;
  from: string;
  to: string;
  items: PlanItem[];
  overdue: PlanItem[];
  inflowTotal: string;
  outflowTotal: string;
}

export interface ForecastPeriod {
  start: string;
  end: string;
  income: string;
  expense: string;
  collections: string;
  payments: string;
  closing: string;
}

export interface Forecast {
  currency: string;
  cashNow: string;
  periods: ForecastPeriod[];
  income: string;
  expense: string;
  collections: string;
  payments: string;
  closing: string;
  undatedReceivable: string;
  undatedPayable: string;
  items: PlanItem[];
}

export type ActivityFamily = "FARM" | "LIVESTOCK" | "GENERAL";
export type ActivityKind = "FIELD" | "SEASON" | "HERD" | "JOB" | "CHANNEL" | "PROJECT" | "OTHER";

export interface ActivityPeriod {
  from: string | null;
  to: string | null;
}

export interface ActivityView {
  id: number;
  kind: ActivityKind;
  name: string;
  parentId: number | null;
  parentName: string | null;
  startDate: string | null;
  endDate: string | null;
  note: string | null;
  partyId: number | null;
  partyName: string | null;
  ownership: string | null;
  season: string | null;
  measureText: string | null;
  outputText: string | null;
  outputUnit: string | null;
  agreedText: string | null;
  archived: boolean;
  income: string;
  expense: string;
  net: string;
  receivable: string;
  payable: string;
  entryCount: number;
  costPerMeasure: string | null;
  outputPerMeasureText: string | null;
  costPerOutput: string | null;
  agreed: string | null;
  unbilled: string | null;
}

export interface SeasonTotal {
  season: string;
  income: string;
  expense: string;
  net: string;
}

export interface ActivityList {
  currency: string;
  activities: ActivityView[];
  seasons: SeasonTotal[];
  income: string;
  expense: string;
  net: string;
}

export interface ActivityOutput {
  id: number;
  date: string;
  quantityText: string;
  note: string | null;
}

export interface ActivityEntry {
  id: number;
  date: string;
  kind: string;
  description: string | null;
  category: string;
  income: boolean;
  amount: string;
  via: string | null;
}

export interface ActivityDetail {
  activity: ActivityView;
  children: ActivityView[];
  outputs: ActivityOutput[];
  entries: ActivityEntry[];
}

export interface ActivityInput {
  kind: ActivityKind;
  name: string;
  parentId: number | null;
  startDate: string | null;
  endDate: string | null;
  note: string | null;
  partyId: number | null;
  measure: string | null;
  ownership: string | null;
  season: string | null;
  output: string | null;
  outputUnit: string | null;
  outputDate: string | null;
  agreed: string | null;
}

export interface OutputInput {
  date: string;
  quantity: string;
  note: string | null;
}

export const planningKeys = {
  recurring: (bookId: number, today: string) => ["recurring", bookId, today] as const,
  recurringDetail: (bookId: number, itemId: number, today: string) => ["recurring-detail", bookId, itemId, today] as const,
  occurrence: (bookId: number, itemId: number, dueDate: string, today: string) =>
    ["recurring-occurrence", bookId, itemId, dueDate, today] as const,
  goals: (bookId: number, today: string) => ["goals", bookId, today] as const,
  gold: (bookId: number, today: string) => ["gold", bookId, today] as const,
  calendar: (bookId: number, from: string, to: string, today: string) => ["calendar", bookId, from, to, today] as const,
  forecast: (bookId: number, today: string, months: number) => ["forecast", bookId, today, months] as const,
  activities: (bookId: number, family: ActivityFamily | "ALL", period: ActivityPeriod | null) =>
    ["activities", bookId, family, period] as const,
  activity: (bookId: number, activityId: number, period: ActivityPeriod | null) => ["activity", bookId, activityId, period] as const,
};

export const planningApi = {
  listRecurring: (bookId: number, today: string): Promise<RecurringView[]> => callCommand("list_recurring", { bookId, today }),
  getRecurring: (bookId: number, recurringId: number, today: string): Promise<RecurringDetail> =>
    callCommand("get_recurring", { bookId, recurringId, today }),
  addRecurring: (bookId: number, input: RecurringInput, today: string): Promise<RecurringView> =>
    callCommand("add_recurring", { bookId, input, today }),
  updateRecurring: (bookId: number, recurringId: number, input: RecurringInput, today: string): Promise<RecurringView> =>
    callCommand("update_recurring", { bookId, recurringId, input, today }),
  setRecurringStatus: (bookId: number, recurringId: number, action: StatusAction, today: string): Promise<RecurringView> =>
    callCommand("set_recurring_status", { bookId, recurringId, action, today }),
  getOccurrence: (bookId: number, recurringId: number, dueDate: string, today: string): Promise<OccurrenceView> =>
    callCommand("get_occurrence", { bookId, recurringId, dueDate, today }),
  skipOccurrence: (bookId: number, recurringId: number, dueDate: string): Promise<null> =>
    callCommand("skip_occurrence", { bookId, recurringId, dueDate }),
  reopenOccurrence: (bookId: number, recurringId: number, dueDate: string): Promise<null> =>
    callCommand("reopen_occurrence", { bookId, recurringId, dueDate }),
  setOccurrenceAmount: (bookId: number, recurringId: number, dueDate: string, amount: string | null): Promise<null> =>
    callCommand("set_occurrence_amount", { bookId, recurringId, dueDate, amount }),
  confirmOccurrence: (bookId: number, recurringId: number, input: OccurrenceConfirm): Promise<PostingReply> =>
    callCommand("confirm_occurrence", { bookId, recurringId, input }),

  listGoals: (bookId: number, today: string): Promise<GoalView[]> => callCommand("list_goals", { bookId, today }),
  addGoal: (bookId: number, input: GoalInput, today: string): Promise<GoalView> => callCommand("add_goal", { bookId, input, today }),
  updateGoal: (bookId: number, goalId: number, input: GoalInput, today: string): Promise<GoalView> =>
    callCommand("update_goal", { bookId, goalId, input, today }),
  removeGoal: (bookId: number, goalId: number): Promise<null> => callCommand("remove_goal", { bookId, goalId }),

  getGold: (bookId: number, today: string): Promise<GoldView> => callCommand("get_gold", { bookId, today }),
  buyGold: (bookId: number, input: GoldTrade): Promise<PostingReply> => callCommand("buy_gold", { bookId, input }),
  sellGold: (bookId: number, input: GoldTrade): Promise<PostingReply> => callCommand("sell_gold", { bookId, input }),
  cancelGoldMove: (bookId: number, entryId: number): Promise<null> => callCommand("cancel_gold_move", { bookId, entryId }),
  setGoldPrice: (bookId: number, unit: string, price: string, today: string): Promise<null> =>
    callCommand("set_gold_price", { bookId, unit, price, today }),
  addGoldType: (name: string, byWeight: boolean): Promise<GoldType> => callCommand("add_gold_type", { name, byWeight }),

  getCalendar: (bookId: number, from: string, to: string, today: string): Promise<CalendarView> =>
    callCommand("get_calendar", { bookId, from, to, today }),
  getForecast: (bookId: number, today: string, months: number): Promise<Forecast> =>
    callCommand("get_forecast", { bookId, today, months }),

  listActivities: (bookId: number, family: ActivityFamily | "ALL", period: ActivityPeriod | null): Promise<ActivityList> =>
    callCommand("list_activities", { bookId, family, period }),
  getActivity: (bookId: number, activityId: number, period: ActivityPeriod | null): Promise<ActivityDetail> =>
    callCommand("get_activity", { bookId, activityId, period }),
  addActivity: (bookId: number, input: ActivityInput): Promise<ActivityView> => callCommand("add_activity", { bookId, input }),
  updateActivity: (bookId: number, activityId: number, input: ActivityInput): Promise<ActivityView> =>
    callCommand("update_activity", { bookId, activityId, input }),
  setActivityArchived: (bookId: number, activityId: number, archived: boolean): Promise<null> =>
    callCommand("set_activity_archived", { bookId, activityId, archived }),
  addActivityOutput: (bookId: number, activityId: number, input: OutputInput): Promise<ActivityDetail> =>
    callCommand("add_activity_output", { bookId, activityId, input }),
  removeActivityOutput: (bookId: number, activityId: number, outputId: number): Promise<ActivityDetail> =>
    callCommand("remove_activity_output", { bookId, activityId, outputId }),
};
