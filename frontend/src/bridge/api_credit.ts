// Typed calls, reply records and cache keys of the debt, loan, card and budget screens.
import { callCommand, type CommandArgs } from "./call";
import { clientError } from "./errors";
import type { CommandName } from "./registry";
import type { PostingReply } from "./shapes";

export type DebtOrigin = "LENT" | "SALE" | "OLD_RECEIVABLE" | "BORROWED" | "PURCHASE" | "OLD_PAYABLE";

export interface DebtView {
  id: number;
  receivable: boolean;
  origin: string;
  partyId: number;
  partyName: string;
  date: string;
  dueDate: string | null;
  description: string | null;
  amount: string;
  paid: string;
  /** May fall below zero when more was settled than owed. */
  remaining: string;
  writtenOff: string;
  refunded: string;
  done: boolean;
  overdue: boolean;
  daysLeft: number | null;
}

export interface DebtList {
  currency: string;
  receivableTotal: string;
  receivableRemaining: string;
  payableTotal: string;
  payableRemaining: string;
  debts: DebtView[];
}

export interface DebtPayment {
  id: number;
  date: string;
  amount: string;
  account: string;
}

export interface DebtWriteOff {
  id: number;
  date: string;
  amount: string;
}

export interface DebtDetail {
  debt: DebtView;
  amountText: string;
  remainingText: string;
  accountId: number | null;
  editable: boolean;
  payments: DebtPayment[];
  writeOffs: DebtWriteOff[];
}

export interface NewDebt {
  origin: DebtOrigin;
  partyId: number;
  amount: string;
  date: string;
  dueDate: string | null;
  description: string | null;
  accountId: number | null;
  categoryId: number | null;
  idempotencyKey: string;
}

export interface DebtUpdate {
  amount: string;
  date: string;
  dueDate: string | null;
  description: string | null;
  accountId: number | null;
}

export interface NewSettlement {
  amount: string;
  accountId: number;
  date: string;
  description: string | null;
  idempotencyKey: string;
}

export interface WriteOffInput {
  date: string;
  description: string | null;
  idempotencyKey: string;
}

export type LoanMode = "MANUAL" | "CALCULATED";

export interface LoanSummary {
  id: number;
  name: string;
  calculated: boolean;
  amount: string;
  remaining: string;
  balance: string;
  paidCount: number;
  termCount: number;
  nextInstallmentId: number | null;
  nextDue: string | null;
  nextAmount: string;
  overdue: boolean;
  closed: boolean;
  openEntryId: number;
}

export interface NewLoan {
  name: string;
  mode: LoanMode;
  amount: string | null;
  termCount: number;
  firstDue: string;
  ratePercent: string | null;
  tax1Percent: string | null;
  tax2Percent: string | null;
  fee: string | null;
  installmentAmount: string | null;
  accountId: number | null;
  idempotencyKey: string | null;
}

export interface LoanPreview {
  currency: string;
  payment: string;
  lastPayment: string;
  totalPayment: string;
  totalCost: string | null;
  lastDue: string;
}

export type InstallmentStatus = "PAID" | "PARTIAL" | "OVERDUE" | "DUE" | "CANCELLED";

export interface LoanScheduleRow {
  id: number;
  seq: number;
  dueDate: string;
  payment: string;
  principal: string;
  interest: string;
  tax: string;
  paid: string;
  remaining: string;
  status: InstallmentStatus;
  remainingText: string;
  editable: boolean;
  paymentText: string;
  interestText: string;
  taxText: string;
}

export interface LoanPaymentView {
  id: number;
  date: string;
  amount: string;
  /** Null for a pay-off. */
  seq: number | null;
}

export interface LoanDetail {
  loan: LoanSummary;
  installments: LoanScheduleRow[];
  payments: LoanPaymentView[];
  rateText: string | null;
  balanceText: string;
}

export interface LoanPaymentInput {
  installmentId: number;
  amount: string;
  accountId: number;
  date: string;
  extraFee: string | null;
  idempotencyKey: string;
}

export interface LoanPayoffInput {
  amount: string;
  fee: string | null;
  accountId: number;
  date: string;
  idempotencyKey: string;
}

export interface InstallmentUpdate {
  installmentId: number;
  dueDate: string;
  amount: string;
  interest: string | null;
  tax: string | null;
}

export interface CardStatement {
  closing: string;
  due: string | null;
  balance: string;
  paid: string;
  remaining: string;
  overdue: boolean;
}

export interface CardPurchase {
  entryId: number;
  date: string;
  description: string | null;
  category: string | null;
  total: string;
  count: number;
  monthly: string;
  remainingCount: number | null;
  remainingAmount: string | null;
}

export interface CardOverview {
  accountId: number;
  name: string;
  currency: string;
  debt: string;
  limit: string | null;
  available: string | null;
  statementDay: number | null;
  dueDay: number | null;
  lastStatement: CardStatement | null;
  nextClosing: string | null;
  nextSoFar: string;
  purchases: CardPurchase[];
  history: CardStatement[];
  /** Empty when there is nothing to pay. */
  payText: string;
}

export interface BudgetLimitLine {
  categoryId: number | null;
  name: string;
  limit: string;
  spent: string;
  remaining: string;
  over: string;
  /** Spent times 100 over the limit, rounded down; above 100 when over. */
  percent: number;
  limitText: string;
}

export interface BudgetView {
  currency: string;
  monthStart: string;
  monthEnd: string;
  totalSpent: string;
  general: BudgetLimitLine | null;
  categories: BudgetLimitLine[];
}

export interface BudgetInput {
  categoryId: number | null;
  /** Null removes the limit. */
  amount: string | null;
  onlyThisMonth: boolean;
}

export const creditKeys = {
  debts: (bookId: number, today: string) => ["debts", bookId, today] as const,
  debt: (bookId: number, debtId: number, today: string) => ["debt", bookId, debtId, today] as const,
  loans: (bookId: number, today: string) => ["loans", bookId, today] as const,
  loan: (bookId: number, loanId: number, today: string) => ["loan", bookId, loanId, today] as const,
  loanPreview: (bookId: number, inputJson: string) => ["loan-preview", bookId, inputJson] as const,
  card: (bookId: number, accountId: number, today: string) => ["card", bookId, accountId, today] as const,
  budget: (bookId: number, month: string) => ["budget", bookId, month] as const,
};

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// A reply of another form would break the screen that maps over it; it is refused as a malformed reply.
async function callRecord<T>(name: CommandName, args: CommandArgs, keys: readonly string[]): Promise<T> {
  const reply = await callCommand(name, args);
  if (!isObject(reply) || !keys.every((key) => key in reply)) throw clientError("invalid_response");
  return reply as T;
}

async function callList<T>(name: CommandName, args: CommandArgs): Promise<T[]> {
  const reply = await callCommand(name, args);
  if (!Array.isArray(reply)) throw clientError("invalid_response");
  return reply as T[];
}

const POSTING = ["entryId", "duplicate"] as const;
const LOAN_DETAIL = ["loan", "installments", "payments", "balanceText"] as const;
const BUDGET = ["currency", "totalSpent", "general", "categories"] as const;

export const creditApi = {
  listDebts: (bookId: number, today: string) =>
    callRecord<DebtList>("list_debts", { bookId, today }, ["currency", "receivableRemaining", "payableRemaining", "debts"]),
  getDebt: (bookId: number, debtId: number, today: string) =>
    callRecord<DebtDetail>("get_debt", { bookId, debtId, today }, ["debt", "amountText", "remainingText", "payments", "writeOffs"]),
  addDebt: (bookId: number, input: NewDebt) => callRecord<PostingReply>("add_debt", { bookId, input }, POSTING),
  updateDebt: (bookId: number, debtId: number, input: DebtUpdate) => callCommand("update_debt", { bookId, debtId, input }),
  settleDebt: (bookId: number, debtId: number, input: NewSettlement) =>
    callRecord<PostingReply>("settle_debt", { bookId, debtId, input }, POSTING),
  writeOffDebt: (bookId: number, debtId: number, input: WriteOffInput) =>
    callRecord<PostingReply>("write_off_debt", { bookId, debtId, input }, POSTING),

  listLoans: (bookId: number, today: string) => callList<LoanSummary>("list_loans", { bookId, today }),
  previewLoan: (bookId: number, input: NewLoan) =>
    callRecord<LoanPreview>("preview_loan", { bookId, input }, ["payment", "totalPayment", "totalCost", "lastDue"]),
  addLoan: (bookId: number, input: NewLoan, today: string) =>
    callRecord<LoanSummary>("add_loan", { bookId, input, today }, ["id", "name"]),
  getLoan: (bookId: number, loanId: number, today: string) =>
    callRecord<LoanDetail>("get_loan", { bookId, loanId, today }, LOAN_DETAIL),
  payLoanInstallment: (bookId: number, loanId: number, input: LoanPaymentInput) =>
    callRecord<PostingReply>("pay_loan_installment", { bookId, loanId, input }, POSTING),
  payOffLoan: (bookId: number, loanId: number, input: LoanPayoffInput) =>
    callRecord<PostingReply>("pay_off_loan", { bookId, loanId, input }, POSTING),
  updateLoanInstallment: (bookId: number, loanId: number, input: InstallmentUpdate, today: string) =>
    callRecord<LoanDetail>("update_loan_installment", { bookId, loanId, input, today }, LOAN_DETAIL),

  getCard: (bookId: number, accountId: number, today: string) =>
    callRecord<CardOverview>("get_card", { bookId, accountId, today }, ["name", "currency", "debt", "purchases", "history", "payText"]),

  getBudget: (bookId: number, month: string) => callRecord<BudgetView>("get_budget", { bookId, month }, BUDGET),
  setBudget: (bookId: number, input: BudgetInput, month: string) =>
    callRecord<BudgetView>("set_budget", { bookId, input, month }, BUDGET),
};
