// Placeholder until the history tab is built.
import { NotYetAvailable } from "../unavailable/NotYetAvailable";

export function HistoryTab() {
  return <NotYetAvailable />;
}
