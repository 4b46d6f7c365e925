--------------------------------------------------------------------------------
-- tb_zri_core: a capture through the generated debug core. Capture unit 0
-- (two data groups of 8 trigger and 16 data-only bits) samples a counter on
-- its trigger bits and three times the counter on its data bits; the bench
-- loads its configuration over the downstream lane (trigger on the pattern
-- x"A5"), sets 4 pretrigger samples of 16, arms it, and reads the upstream
-- link words: it descrambles the segments, checks their CRC and the sample
-- stream, and ends with "capture checked".
--------------------------------------------------------------------------------
library ieee;
use ieee.std_logic_1164.all;
use ieee.numeric_std.all;

library work;
use work.zri_pkg.all;
use work.zri_cfg_pkg.all;
use work.zri_cfg_math_pkg.all;

entity tb_zri_core is
end entity tb_zri_core;

architecture sim of tb_zri_core is
   signal cu_Clk, ev_en, ev_in, ev_out : std_logic_vector(15 downto 0) := (others => '0');
   signal trig     : t_cu_trig := (others => (others => (others => '0')));
   signal data     : t_cu_data := (others => (others => (others => '0')));
   signal txclk, rxclk, initclk : std_logic := '0';
   signal txdata   : std_logic_vector(c_LINK_BITS - 1 downto 0);
   signal rxdata   : std_logic_vector(c_GT_RX_DATA_WIDTH - 1 downto 0) := (others => '0');
   signal sda      : std_logic;
   signal counter  : unsigned(7 downto 0) := (others => '0');
   signal finished : boolean := false;

   constant T      : natural := trigger_width(0);
   constant GS     : natural := group_select_bits(0);
   function mask_offset return natural is
   begin
      if c_WITH_VALID_EVENT(0) /= 0 then
         return GS + 1;
      end if;
      return GS;
   end function;
   constant O_MASK : natural := mask_offset;

   -- The CRC-32 of IEEE 802.3, bit by bit.
   function crc_next(crc : t_word; word : t_word) return t_word is
      variable c : t_word := crc;
   begin
      for i in 0 to 31 loop
         if (c(0) xor word(i)) = '1' then
            c := ('0' & c(31 downto 1)) xor x"EDB88320";
         else
            c := '0' & c(31 downto 1);
         end if;
      end loop;
      return c;
   end function;
begin

   cu_Clk(0) <= not cu_Clk(0) after 5 ns when not finished;
   txclk     <= not txclk after 3 ns when not finished;
   rxclk     <= not rxclk after 4 ns when not finished;
   initclk   <= not initclk after 10 ns when not finished;

   dut : entity work.zri_core
      port map (
         cu_Clk => cu_Clk, cu_Trig => trig, cu_Data => data,
         cu_UserEventEn => ev_en, cu_UserEventIn => ev_in, cu_EventOut => ev_out,
         timeClk => '0', timeValue => (others => '0'), crossTrig_i => '0', crossTrig_o => open,
         clkDisable_i => '0', SCL => '1', SDA => sda,
         gt_reset_out => open, gt_reset_rx_out => open, gt_reset_tx_out => open, gt_rate_sel_out => open,
         gt_txdata_out => txdata, gt_txdiffctrl_out => open, gt_rxpd_out => open, gt_rxpolarity_out => open,
         gt_refclk_in => '0', gt_initclk_in => initclk, gt_txusrclk_in => txclk, gt_txresetdone_in => '1',
         gt_rxusrclk_in => rxclk, gt_rxresetdone_in => '1', gt_rxdata_in => rxdata,
         gt_txdiffctrl_in => (others => '0'), gt_txdiffctrl_ovrd => '0');

   p_counter : process (cu_Clk(0))
   begin
      if rising_edge(cu_Clk(0)) then
         counter <= counter + 1;
      end if;
   end process;
   trig(0)(0)(7 downto 0)  <= std_logic_vector(counter);
   data(0)(0)(15 downto 0) <= std_logic_vector(resize(counter * 3, 16));
   -- The second group stays still: a capture of it would show no counter.
   trig(0)(1)(7 downto 0)  <= x"5A";

   p_commands : process
      procedure command(unit : natural; address : natural; value : std_logic_vector(15 downto 0)) is
      begin
         wait until rising_edge(rxclk);
         rxdata(31 downto 0) <= c_CMD_WRITE & std_logic_vector(to_unsigned(unit, 4)) &
                                std_logic_vector(to_unsigned(address, 8)) & value;
         wait until rising_edge(rxclk);
         rxdata(31 downto 0) <= c_IDLE_WORD;
         for i in 1 to 8 loop
            wait until rising_edge(rxclk);
         end loop;
      end procedure;
      variable cfg : std_logic_vector(cfg_bits(0) - 1 downto 0) := (others => '0');
   begin
      for i in 0 to c_RX_WORDS - 1 loop
         rxdata(32 * i + 31 downto 32 * i) <= c_IDLE_WORD;
      end loop;
      wait for 6 us;  -- the transceiver reset after start-up
      cfg(O_MASK + 7 downto O_MASK)         := x"FF";   -- mask
      cfg(O_MASK + T + 7 downto O_MASK + T) := x"A5";   -- value
      cfg(O_MASK + 6 * T + 1 downto O_MASK + 6 * T) := "01";  -- pattern
      for w in 0 to cfg_bits(0) / 16 - 1 loop
         command(0, c_REG_CFG_WORD, cfg(16 * w + 15 downto 16 * w));
      end loop;
      command(0, c_REG_CFG_APPLY, x"0000");
      command(0, c_REG_PRETRIGGER, x"0004");
      command(0, c_REG_LENGTH, x"0010");
      command(0, c_REG_CONTROL, x"0001");
      wait until finished for 50 us;
      assert finished report "no capture came over the link" severity failure;
      wait;
   end process;

   p_link : process
      variable lfsr      : std_logic_vector(57 downto 0);
      variable feedback  : std_logic;
      variable word      : t_word;
      variable in_segment : boolean := false;
      variable remaining : natural := 0;
      variable got       : natural := 0;
      variable crc       : t_word;
      variable stream    : t_word_array(0 to 63);
      variable samples   : natural;
   begin
      wait until rising_edge(txclk);
      for i in 0 to c_LINK_WORDS - 1 loop
         word := txdata(32 * i + 31 downto 32 * i);
         if not in_segment then
            if i = 0 and word(31 downto 28) = c_PKT_SEGMENT then
               in_segment := true;
               remaining  := to_integer(unsigned(word(15 downto 0)));
               got        := 0;
               lfsr       := (others => '1');
               crc        := (others => '1');
               assert word(23 downto 22) = "11" report "one segment carries the stream" severity failure;
            end if;
         elsif got < remaining then
            for b in 0 to 31 loop
               feedback := lfsr(57) xor lfsr(38);
               word(b)  := word(b) xor feedback;
               lfsr     := lfsr(56 downto 0) & feedback;
            end loop;
            stream(got) := word;
            crc := crc_next(crc, word);
            got := got + 1;
         else
            assert word = not crc report "segment CRC" severity failure;
            in_segment := false;
            if stream(0)(31 downto 28) = c_PKT_SAMPLES then
               samples := to_integer(unsigned(stream(0)(15 downto 0)));
               assert samples = 16 report "samples in the stream" severity failure;
               assert stream(0)(17 downto 16) = "11" report "time and lost-trigger words" severity failure;
               assert remaining = 1 + 1 + samples + 1 report "stream length" severity failure;
               -- stream(1) is the trigger time; samples follow, trigger bits low.
               assert stream(2 + 4)(7 downto 0) = x"A5" report "four samples before the trigger" severity failure;
               for s in 0 to samples - 1 loop
                  assert unsigned(stream(2 + s)(23 downto 8)) = resize(unsigned(stream(2 + s)(7 downto 0)) * 3, 16)
                     report "data bits of sample " & integer'image(s) severity failure;
                  if s > 0 then
                     assert unsigned(stream(2 + s)(7 downto 0)) = unsigned(stream(1 + s)(7 downto 0)) + 1
                        report "samples in order" severity failure;
                  end if;
               end loop;
               report "capture checked";
               finished <= true;
               wait;
            end if;
            exit;
         end if;
      end loop;
   end process;

end architecture sim;
