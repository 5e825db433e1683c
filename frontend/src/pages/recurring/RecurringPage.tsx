// Placeholder until the screen is built.
import { NotYetAvailable } from "../unavailable/NotYetAvailable";

export function RecurringPage() {
  return <NotYetAvailable />;
}
