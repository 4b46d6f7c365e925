--------------------------------------------------------------------------------
-- zri_cdc_pulse: a one-clock pulse of one domain as a one-clock pulse of
-- another. The source turns each pulse into a toggle, the destination
-- synchronises the toggle and detects its edges, so pulses at least three
-- destination clocks apart all arrive.
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;

entity zri_cdc_pulse is
   port (
      src_clk   : in  std_logic;
      src_pulse : in  std_logic;
      dst_clk   : in  std_logic;
      dst_pulse : out std_logic
   );
end entity zri_cdc_pulse;

architecture rtl of zri_cdc_pulse is
   signal toggle   : std_logic := '0';
   signal synced   : std_logic;
   signal previous : std_logic := '0';
begin

   p_toggle : process (src_clk)
   begin
      if rising_edge(src_clk) then
         if src_pulse = '1' then
            toggle <= not toggle;
         end if;
      end if;
   end process;

   u_sync : entity work.zri_cdc_level
      port map (
         dst_clk => dst_clk,
         src     => toggle,
         dst     => synced
      );

   p_edge : process (dst_clk)
   begin
      if rising_edge(dst_clk) then
         previous <= synced;
      end if;
   end process;

   dst_pulse <= synced xor previous;

end architecture rtl;
