// Test fixtures of the ledger screens: rendering inside an active book, and reply records with sensible defaults.
import { useQueryClient } from "@tanstack/react-query";
import type { ReactNode } from "react";
import { queryKeys } from "../app/queryClient";
import type { Book } from "../bridge/shapes";
import { renderWithProviders } from "./renderWithProviders";
import { book } from "./stubBridge";

function WithBook({ active, children }: { active: Book; children: ReactNode }) {
  const client = useQueryClient();
  // Put in before the children's first read, as the workspace gate would have done.
  if (!client.getQueryData(queryKeys.workspace)) {
    client.setQueryData(queryKeys.workspace, { setupComplete: true, activeBook: active, books: [active], modules: [] });
  }
  return <>{children}</>;
}

export function renderInBook(node: ReactNode, options: { book?: Partial<Book>; path?: string } = {}) {
  const active = { ...book(4, "Ev"), ...options.book } as Book;
  return renderWithProviders(<WithBook active={active}>{node}</WithBook>, { path: options.path });
}

export const party = (id: number, name: string, archived = false) => ({
  id,
  name,
  phone: null,
  company: null,
  note: null,
  role: null,
  archived,
  receivable: "0",
  payable: "0",
  entryCount: 0,
});

export const account = (id: number, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  kind: "CASH",
  variant: null,
  currency: "TRY",
  balance: "0",
  baseValue: "0",
  archived: false,
  creditLimit: null,
  available: null,
  ...extra,
});

export const category = (id: number, name: string, extra: Record<string, unknown> = {}) => ({
  id,
  name,
  parentId: null,
  archived: false,
  entryCount: 0,
  ...extra,
});

export const row = (id: number, extra: Record<string, unknown> = {}) => ({
  id,
  date: "2025-03-10",
  kind: "EXPENSE",
  description: null,
  amount: "10000",
  category: "Market",
  account: "Cüzdan",
  income: false,
  ...extra,
});

/** A dashboard reply of a book without entries; the extra keys replace its members. */
export const dashboard = (extra: Record<string, unknown> = {}) => ({
  currency: "TRY",
  cashTotal: "0",
  foreign: [],
  monthIncome: "0",
  monthExpense: "0",
  monthNet: "0",
  monthStart: "2025-03-01",
  monthEnd: "2025-03-31",
  hasCard: false,
  recent: [],
  receivableTotal: "0",
  payableTotal: "0",
  upcoming: [],
  budget: null,
  ...extra,
});
