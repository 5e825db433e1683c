// Typed call functions and reply records of the accounts, transfers, people, book settings and all-books screens.
import { todayLocal } from "../format/dates";
import { callCommand, callWorkspaceCommand, type CommandArgs } from "./call";
import { clientError } from "./errors";
import type { CommandName } from "./registry";
import type { PostingReply, Workspace } from "./shapes";
import type { AccountView, PartyInput, PartyView, VatRateView } from "./api_ledger_a";

export type { AccountView, CategoryView, ExchangePreview, PartyInput, PartyView, VatRateView } from "./api_ledger_a";

export type AccountKind = "CASH" | "BANK" | "CREDIT_CARD";
export type NewAccountKind = "BANK" | "CASH" | "CREDIT_CARD" | "FOREIGN" | "OTHER";

export interface CardSettingsView {
  limitText: string;
  statementDay: number | null;
  dueDay: number | null;
}

export interface AccountDetail {
  account: AccountView;
  openingText: string;
  openingRateText: string;
  card: CardSettingsView | null;
}

export interface CardInput {
  limit: string | null;
  statementDay: number | null;
  dueDay: number | null;
}

export interface NewAccount {
  kind: NewAccountKind;
  name: string;
  currency: string | null;
  openingAmount: string | null;
  openingRate: string | null;
  card: CardInput | null;
}

export interface AccountUpdate {
  name: string;
  /** Null leaves the opening balance alone; the empty text removes it. */
  openingAmount: string | null;
  openingRate: string | null;
  card: CardInput | null;
}

export interface TransferView {
  id: number;
  date: string;
  kind: "TRANSFER" | "CARD_PAYMENT" | "EXCHANGE";
  description: string | null;
  fromId: number;
  fromName: string;
  toId: number;
  toName: string;
  amount: string;
  currency: string;
  received: string;
  receivedCurrency: string;
  fee: string;
  rateText: string | null;
  amountText: string;
  receivedText: string;
  feeText: string;
}

export interface NewTransfer {
  fromId: number;
  toId: number;
  amount: string;
  receivedAmount: string | null;
  fee: string | null;
  date: string;
  description: string | null;
  idempotencyKey: string | null;
}

export interface InterbookTransferView {
  id: number;
  date: string;
  description: string | null;
  outgoing: boolean;
  account: string;
  amount: string;
  otherBook: string;
  otherAccount: string;
}

export interface NewInterbook {
  fromAccountId: number;
  toBookId: number;
  toAccountId: number;
  amount: string;
  date: string;
  description: string | null;
  idempotencyKey: string;
}

export type PartyRole = "CUSTOMER" | "SUPPLIER" | "OTHER";

export interface PartyDebt {
  id: number;
  origin: string;
  done: boolean;
  dueDate: string | null;
  daysLeft: number | null;
  amount: string;
  remaining: string;
}

export interface PartyHistoryItem {
  id: number;
  date: string;
  kind: string;
  description: string | null;
  amount: string;
}

export interface PartyDetail {
  party: PartyView;
  debts: PartyDebt[];
  history: PartyHistoryItem[];
}

export interface BookOverview {
  id: number;
  name: string;
  currency: string;
  cashTotal: string;
  monthIncome: string;
  monthExpense: string;
}

export interface AllBooksSummary {
  books: BookOverview[];
  totals: BookOverview[];
}

/** Cache keys of these screens besides the shared lists of accounts, categories, parties and VAT rates. */
export const ledgerKeysB = {
  account: (bookId: number, accountId: number) => ["account", bookId, accountId] as const,
  transfers: (bookId: number) => ["transfers", bookId] as const,
  transfer: (bookId: number, entryId: number) => ["transfer", bookId, entryId] as const,
  interbook: (bookId: number) => ["interbook", bookId] as const,
  transferPreview: (bookId: number, currency: string, foreignText: string, baseText: string) =>
    ["exchange-preview", bookId, currency, foreignText, "base", baseText] as const,
  party: (bookId: number, partyId: number, today: string) => ["party", bookId, partyId, today] as const,
  allBooks: (today: string) => ["all-books", today] as const,
};

function isObject(value: unknown): value is Record<string, unknown> {
  return value !== null && typeof value === "object" && !Array.isArray(value);
}

// A list or record of another form would break the screen that maps over it; it is refused as a malformed reply.
async function callList<T>(name: CommandName, args: CommandArgs): Promise<T[]> {
  const reply = await callCommand(name, args);
  if (!Array.isArray(reply)) throw clientError("invalid_response");
  return reply as T[];
}

async function callRecord<T>(name: CommandName, args: CommandArgs, keys: readonly string[]): Promise<T> {
  const reply = await callCommand(name, args);
  if (!isObject(reply) || !keys.every((key) => key in reply)) throw clientError("invalid_response");
  return reply as T;
}

export const ledgerApiB = {
  getAccount: (bookId: number, accountId: number) =>
    callRecord<AccountDetail>("get_account", { bookId, accountId }, ["account", "openingText", "openingRateText", "card"]),
  addAccount: (bookId: number, input: NewAccount) =>
    callCommand<AccountView>("add_account", { bookId, input, today: todayLocal() }),
  updateAccount: (bookId: number, accountId: number, input: AccountUpdate) =>
    callCommand<AccountView>("update_account", { bookId, accountId, input, today: todayLocal() }),
  setAccountArchived: (bookId: number, accountId: number, archived: boolean) =>
    callCommand<AccountView>("set_account_archived", { bookId, accountId, archived }),

  listTransfers: (bookId: number) => callList<TransferView>("list_transfers", { bookId }),
  getTransfer: (bookId: number, entryId: number) =>
    callRecord<TransferView>("get_transfer", { bookId, entryId }, ["fromId", "toId", "amountText", "date"]),
  addTransfer: (bookId: number, input: NewTransfer) =>
    callRecord<PostingReply>("add_transfer", { bookId, input }, ["entryId"]),
  updateTransfer: (bookId: number, entryId: number, input: NewTransfer) =>
    callCommand("update_transfer", { bookId, entryId, input }),
  listInterbookTransfers: (bookId: number) => callList<InterbookTransferView>("list_interbook_transfers", { bookId }),
  addInterbookTransfer: (bookId: number, input: NewInterbook) =>
    callRecord<PostingReply>("add_interbook_transfer", { bookId, input }, ["entryId"]),

  getParty: (bookId: number, partyId: number, today: string) =>
    callRecord<PartyDetail>("get_party", { bookId, partyId, today }, ["party", "debts", "history"]),
  updateParty: (bookId: number, partyId: number, input: PartyInput) =>
    callCommand<PartyView>("update_party", { bookId, partyId, input }),
  setPartyArchived: (bookId: number, partyId: number, archived: boolean) =>
    callCommand<PartyView>("set_party_archived", { bookId, partyId, archived }),

  renameBook: (bookId: number, name: string): Promise<Workspace> => callWorkspaceCommand("rename_book", { bookId, name }),
  changeProfiles: (bookId: number, profiles: string[]): Promise<Workspace> =>
    callWorkspaceCommand("change_profiles", { bookId, profiles }),
  setModuleVisible: (bookId: number, module: string, visible: boolean): Promise<Workspace> =>
    callWorkspaceCommand("set_module_visible", { bookId, module, visible }),
  setVatEnabled: (bookId: number, enabled: boolean): Promise<Workspace> =>
    callWorkspaceCommand("set_vat_enabled", { bookId, enabled }),
  setBookArchived: (bookId: number, archived: boolean): Promise<Workspace> =>
    callWorkspaceCommand("set_book_archived", { bookId, archived }),
  deleteBook: (bookId: number, typedName: string): Promise<Workspace> =>
    callWorkspaceCommand("delete_book", { bookId, typedName }),

  addVatRate: (bookId: number, percent: string) => callList<VatRateView>("add_vat_rate", { bookId, percent }),
  removeVatRate: (bookId: number, percent: string) => callList<VatRateView>("remove_vat_rate", { bookId, percent }),

  renameCategory: (bookId: number, categoryId: number, name: string) =>
    callCommand("rename_category", { bookId, categoryId, name }),
  setCategoryArchived: (bookId: number, categoryId: number, archived: boolean) =>
    callCommand("set_category_archived", { bookId, categoryId, archived }),
  mergeCategory: async (bookId: number, fromId: number, intoId: number): Promise<number> => {
    const moved = await callCommand("merge_category", { bookId, fromId, intoId });
    if (typeof moved !== "number") throw clientError("invalid_response");
    return moved;
  },

  getAllBooks: (today: string) => callRecord<AllBooksSummary>("get_all_books", { today }, ["books", "totals"]),
};
