// Typed calls and reply shapes of the ledger screens: home, income and expense lists, the transaction form and its pickers.
import { todayLocal } from "../format/dates";
import { callCommand } from "./call";
import type { PostingReply } from "./shapes";

export interface TransactionRow {
  id: number;
  date: string;
  kind: string;
  description: string | null;
  amount: string;
  category: string | null;
  account: string | null;
  income: boolean;
}

export interface TransactionFilter {
  from: string | null;
  to: string | null;
  categoryId: number | null;
  accountId: number | null;
  text: string | null;
}

export interface TransactionPage {
  rows: TransactionRow[];
  total: string;
  count: number;
}

export interface TransactionVat {
  ratePercent: string;
  deductible: boolean;
}

export interface TransactionDetail {
  id: number;
  income: boolean;
  date: string;
  description: string | null;
  amountText: string;
  categoryId: number;
  accountId: number;
  rateText: string | null;
  vat: TransactionVat | null;
  revision: number;
  editable: boolean;
  partyId: number | null;
  activityId: number | null;
  deferred: boolean;
  dueDate: string | null;
  installments: number;
  refunded: string;
  refundableText: string;
  canRefund: boolean;
  refundCurrency: string;
  refundAccountFixed: boolean;
  refundOpenText: string | null;
  refundPaidText: string | null;
}

export type FrequencyUnit = "DAY" | "WEEK" | "MONTH" | "YEAR";

export interface RepeatInput {
  unit: FrequencyUnit;
  every: number;
  endDate: string | null;
  autoPost: boolean;
}

export interface VatInput {
  ratePercent: string;
  included: boolean;
  deductible: boolean;
}

export interface NewTransaction {
  amount: string;
  categoryId: number;
  accountId: number;
  date: string;
  description: string | null;
  idempotencyKey: string | null;
  rate: string | null;
  vat: VatInput | null;
  partyId: number | null;
  deferred: { dueDate: string | null } | null;
  installments: number | null;
  activityId: number | null;
  repeat: RepeatInput | null;
}

export interface NewRefund {
  amount: string;
  accountId: number;
  date: string;
  description: string | null;
  idempotencyKey: string;
  fromOpenBalance: boolean;
}

export interface CategoryView {
  id: number;
  name: string;
  parentId: number | null;
  archived: boolean;
  entryCount: number;
}

export interface AccountView {
  id: number;
  name: string;
  kind: string;
  variant: string | null;
  currency: string;
  balance: string;
  baseValue: string;
  archived: boolean;
  creditLimit: string | null;
  available: string | null;
}

export interface PartyView {
  id: number;
  name: string;
  phone: string | null;
  company: string | null;
  note: string | null;
  role: string | null;
  archived: boolean;
  receivable: string;
  payable: string;
  entryCount: number;
}

export interface PartyInput {
  name: string;
  phone: string | null;
  company: string | null;
  note: string | null;
  role: string | null;
}

export interface VatRateView {
  percent: string;
  custom: boolean;
}

export interface ExchangePreview {
  baseMinor: string;
  baseCurrency: string;
  rateText: string;
}

export interface ActivityOption {
  id: number;
  kind: string;
  label: string;
}

export interface CalendarItem {
  kind: string;
  id: number;
  partId: number | null;
  title: string;
  date: string;
  amount: string;
  daysLeft: number;
  overdue: boolean;
  provisional: boolean;
}

export interface BudgetLine {
  spent: string;
  limit: string;
  /** Spent times 100 over the limit, rounded down. */
  percent: number;
}

export interface DashboardBudget {
  general: BudgetLine | null;
  categoryCount: number;
  overCount: number;
}

export interface Dashboard {
  currency: string;
  cashTotal: string;
  foreign: Array<{ currency: string; amount: string }>;
  monthIncome: string;
  monthExpense: string;
  monthNet: string;
  monthStart: string;
  monthEnd: string;
  hasCard: boolean;
  recent: TransactionRow[];
  receivableTotal: string;
  payableTotal: string;
  upcoming: CalendarItem[];
  budget: DashboardBudget | null;
}

/** Only the field the home screen reads of the backup status. */
export interface BackupFailureStatus {
  lastFailureAt: string | null;
}

export const ledgerKeys = {
  dashboard: (bookId: number, today: string) => ["dashboard", bookId, today] as const,
  backupStatus: ["backup-status"] as const,
  transactions: (bookId: number, income: boolean, filter: TransactionFilter) =>
    ["transactions", bookId, income, filter] as const,
  transaction: (bookId: number, entryId: number) => ["transaction", bookId, entryId] as const,
  categories: (bookId: number, income: boolean, includeArchived: boolean) =>
    ["categories", bookId, income, includeArchived] as const,
  accounts: (bookId: number, includeArchived: boolean) => ["accounts", bookId, includeArchived] as const,
  parties: (bookId: number) => ["parties", bookId, true] as const,
  vatRates: (bookId: number) => ["vat-rates", bookId] as const,
  exchangePreview: (bookId: number, currency: string, amount: string, rate: string) =>
    ["exchange-preview", bookId, currency, amount, rate] as const,
  activityOptions: (bookId: number, keep: number | null) => ["activity-options", bookId, keep] as const,
};

export const ledgerApi = {
  getDashboard: (bookId: number, today: string = todayLocal()): Promise<Dashboard> =>
    callCommand("get_dashboard", { bookId, today }),
  getBackupStatus: (): Promise<BackupFailureStatus> => callCommand("get_backup_status", {}),

  listTransactions: (bookId: number, income: boolean, filter: TransactionFilter | null = null, offset = 0): Promise<TransactionPage> =>
    callCommand("list_transactions", { bookId, income, filter, offset }),
  getTransaction: (bookId: number, entryId: number): Promise<TransactionDetail> =>
    callCommand("get_transaction", { bookId, entryId }),
  addTransaction: (bookId: number, income: boolean, input: NewTransaction): Promise<PostingReply> =>
    callCommand("add_transaction", { bookId, income, input }),
  updateTransaction: (bookId: number, entryId: number, input: NewTransaction): Promise<unknown> =>
    callCommand("update_transaction", { bookId, entryId, input }),
  refundTransaction: (bookId: number, entryId: number, input: NewRefund): Promise<PostingReply> =>
    callCommand("refund_transaction", { bookId, entryId, input }),

  listCategories: (bookId: number, income: boolean, includeArchived = false): Promise<CategoryView[]> =>
    callCommand("list_categories", { bookId, income, includeArchived }),
  addCategory: (bookId: number, income: boolean, name: string, parentId: number | null = null): Promise<CategoryView> =>
    callCommand("add_category", { bookId, income, name, parentId }),
  listAccounts: (bookId: number, includeArchived = false): Promise<AccountView[]> =>
    callCommand("list_accounts", { bookId, includeArchived }),
  listParties: (bookId: number, includeArchived = false): Promise<PartyView[]> =>
    callCommand("list_parties", { bookId, includeArchived }),
  addParty: (bookId: number, input: PartyInput): Promise<PartyView> => callCommand("add_party", { bookId, input }),
  listVatRates: (bookId: number): Promise<VatRateView[]> => callCommand("list_vat_rates", { bookId }),
  previewExchange: (
    bookId: number,
    currency: string,
    amount: string,
    rate: string | null,
    baseAmount: string | null = null,
  ): Promise<ExchangePreview> => callCommand("preview_exchange", { bookId, currency, amount, rate, baseAmount }),
  listActivityOptions: (bookId: number, keep: number | null = null): Promise<ActivityOption[]> =>
    callCommand("list_activity_options", { bookId, keep }),
};
